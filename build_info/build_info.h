// The identity of this build: the package version and the Git commit it was
// built from. The build stamps the values in; at run time they only are read.
#ifndef TOVARO_QUIL_BUILD_INFO_H
#define TOVARO_QUIL_BUILD_INFO_H

// Each accessor returns the same pointer on every call: a NUL-terminated,
// single-line ASCII text that lives as long as the process. Callers neither
// modify nor free it. The values are constant-initialised, so they may also be
// read during static initialisation of other modules.

// The package version, three numbers such as "1.2.3".
const char* VersionText();

// The first 8 hexadecimal digits, lower case, of the commit's object name.
const char* RevisionId();

// The commit's committer date in UTC, as "Thu Mar 05 14:12:05 2015".
const char* RevisionDate();

#endif
