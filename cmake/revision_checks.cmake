# The forms that a revision from outside the build must have before it is
# used: from the packager's variables, the archive revision, Git or the record
# of an earlier build. Included at configure time and by the stamping script;
# every command here carries the project's prefix, so that a superproject's
# own commands neither replace them nor are replaced.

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

# tovaro_quil_check_revision(<error_var> <id> <time> <origin>)
# Sets <error_var> to what is wrong with the revision that <origin> gives, or
# to empty when it is good. An id is the commit's object name: at least 8
# hexadecimal digits, either case. A time is the committer time in Unix
# seconds: a non-negative integer before the year 10000, so that the date
# keeps its four-digit year.
function(tovaro_quil_check_revision error_var id time origin)
  set(error "")
  string(LENGTH "${id}" length)
  if(length LESS 8 OR NOT id MATCHES "^[0-9a-fA-F]+$")
    tovaro_quil_quoted(id "${id}")
    set(error "${origin} gives the commit id ${id}: a commit id is at least 8 hexadecimal digits.")
  else()
    string(LENGTH "${time}" length)
    if(NOT time MATCHES "^[0-9]+$" OR length GREATER 12 OR time GREATER 253402300799)
      tovaro_quil_quoted(time "${time}")
      string(CONCAT error "${origin} gives the commit time ${time}: a commit time is Unix "
                          "seconds, a non-negative integer before the year 10000.")
    endif()
  endif()
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()
