// The three texts that the build stamps into stamped_values.cpp, which it
// generates from stamped_values.cpp.in and compiles again whenever they
// change. That file holds data alone: the accessors in build_info.cpp, which
// return these pointers, are compiled once. Private to build_info.
#ifndef TOVARO_QUIL_STAMPED_VALUES_H
#define TOVARO_QUIL_STAMPED_VALUES_H

namespace tovaro_quil::stamped {

extern const char* const version_text;
extern const char* const revision_id;
extern const char* const revision_date;

} // namespace tovaro_quil::stamped

#endif
