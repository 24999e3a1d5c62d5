# A revision, the commit that a build is made from: its object name (the id)
# and its committer time in Unix seconds. It is kept in a file as two lines,
# the id and the time, in the release tarball's archive revision and in the
# build's record of its last stamp alike; whatever follows them is not part of
# it. Here it is read, and checked before it is used, whether it comes from
# the packager's variables, such a file or Git. Included at configure time,
# by the stamping script and by CPack; every command here carries the
# project's prefix, so that a superproject's own commands neither replace
# them nor are replaced.

# tovaro_quil_quoted(<var> <value>): <value> for a message, cut short so that a
# file of garbage cannot flood the log.
function(tovaro_quil_quoted var value)
  string(LENGTH "${value}" length)
  if(length GREATER 40)
    string(SUBSTRING "${value}" 0 40 value)
    string(APPEND value "...")
  endif()
  set(${var} "'${value}'" PARENT_SCOPE)
endfunction()

# tovaro_quil_short_id(<var> <id>): the short id of the commit <id>, as the
# program shows it: its first 8 digits, lower case.
function(tovaro_quil_short_id var id)
  string(SUBSTRING "${id}" 0 8 short_id)
  string(TOLOWER "${short_id}" short_id)
  set(${var} "${short_id}" PARENT_SCOPE)
endfunction()

# A commit id is the commit's object name, or its start, in hexadecimal
# digits of either case: at least the 8 of the short id, at most the 64 of a
# SHA-256 object name. The check below takes these bounds, and so does the
# help of the packager's cache variable in build_info/build_info.cmake.
set(tovaro_quil_id_min_digits 8)
set(tovaro_quil_id_max_digits 64)

# tovaro_quil_check_revision(<error_var> <time_var> <id> <time> <from>)
# Sets <error_var> to what is wrong with the revision that <from> gives, or
# to empty when it is good, and <time_var> to its time without leading
# zeros. An id is a commit id as above. A time is the committer time in Unix
# seconds as Git prints it (`%ct` keeps the zeros of a zero-padded date): a
# non-negative integer before the year 10000, so that the date keeps its
# four-digit year.
function(tovaro_quil_check_revision error_var time_var id time from)
  set(wrong "")
  string(REGEX REPLACE "^0+([0-9])" "\\1" seconds "${time}")
  string(LENGTH "${id}" length)
  if(length LESS tovaro_quil_id_min_digits OR length GREATER tovaro_quil_id_max_digits
     OR NOT id MATCHES "^[0-9a-fA-F]+$")
    tovaro_quil_quoted(id "${id}")
    string(CONCAT wrong "the commit id ${id}: a commit id is ${tovaro_quil_id_min_digits} to "
                        "${tovaro_quil_id_max_digits} hexadecimal digits.")
  else()
    string(LENGTH "${seconds}" length)
    if(NOT seconds MATCHES "^[0-9]+$" OR length GREATER 12 OR seconds GREATER 253402300799)
      tovaro_quil_quoted(time "${time}")
      string(CONCAT wrong "the commit time ${time}: a commit time is Unix seconds, a "
                          "non-negative integer before the year 10000.")
    endif()
  endif()
  set(error "")
  if(NOT wrong STREQUAL "")
    # Two names joined by "and" (the packager's two variables) take "give".
    set(gives gives)
    if(from MATCHES "^[^/]* and ")
      set(gives give)
    endif()
    set(error "${from} ${gives} ${wrong}")
  endif()
  set(${error_var} "${error}" PARENT_SCOPE)
  set(${time_var} "${seconds}" PARENT_SCOPE)
endfunction()

# tovaro_quil_read_revision(<file> <from> <id_var> <time_var> <error_var>)
# Reads the revision kept in <file> and checks it; sets <error_var> to what is
# wrong with it, naming the file as <from>, or to empty. Only the first two
# lines are read: a file of garbage cannot flood the log.
function(tovaro_quil_read_revision file from id_var time_var error_var)
  set(text "")
  if(EXISTS "${file}")
    file(READ "${file}" text LIMIT 256)
  endif()
  tovaro_quil_parse_revision("${text}" "${from}" id time error)
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# tovaro_quil_parse_revision(<text> <from> <id_var> <time_var> <error_var>)
# The revision that the first two lines of <text> keep, checked as
# tovaro_quil_read_revision checks that of a file.
function(tovaro_quil_parse_revision text from id_var time_var error_var)
  # The line break added makes even an empty text match.
  string(REGEX MATCH "^([^\r\n]*)\r?\n([^\r\n]*)" lines "${text}\n")
  set(id "${CMAKE_MATCH_1}")
  tovaro_quil_check_revision(error time "${id}" "${CMAKE_MATCH_2}" "${from}")
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()
