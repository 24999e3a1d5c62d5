# The forms that a revision from outside the build must have before it is
# used: from the packager's variables, the archive stamp or Git. A value that
# fails stops the build with a message naming where it came from.

# _quoted(<var> <value>): <value> for a message, cut short so that a file of
# garbage cannot flood the log.
function(_quoted var value)
  string(LENGTH "${value}" length)
  if(length GREATER 40)
    string(SUBSTRING "${value}" 0 40 value)
    string(APPEND value "...")
  endif()
  set(${var} "'${value}'" PARENT_SCOPE)
endfunction()

# An object name: at least 8 hexadecimal digits, either case.
function(check_revision_id value origin)
  string(LENGTH "${value}" length)
  if(length LESS 8 OR NOT value MATCHES "^[0-9a-fA-F]+$")
    _quoted(value "${value}")
    message(FATAL_ERROR "${origin} gives the commit id ${value}: "
                        "a commit id is at least 8 hexadecimal digits.")
  endif()
endfunction()

# A committer time: Unix seconds, a non-negative integer, before the year 10000
# so that the date keeps its four-digit year.
function(check_revision_time value origin)
  string(LENGTH "${value}" length)
  if(NOT value MATCHES "^[0-9]+$" OR length GREATER 12 OR value GREATER 253402300799)
    _quoted(value "${value}")
    message(FATAL_ERROR "${origin} gives the commit time ${value}: "
                        "a commit time is Unix seconds, a non-negative integer "
                        "before the year 10000.")
  endif()
endfunction()
