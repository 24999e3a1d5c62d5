# Modification times as Ninja and Make see them, for the stamping script: when
# a file looks newer than another, and how to write a depfile that they read.
# A time is "<seconds>.<microseconds>", compared with VERSION_LESS and friends.

# file_time(<var> <path>): the time of <path>; empty when it does not exist.
function(file_time var path)
  file(TIMESTAMP "${path}" time "%s.%f" UTC)
  set(${var} "${time}" PARENT_SCOPE)
endfunction()

# file_clock(<var> <probe>): the time that a file touched now gets, as the
# build tools will compare it; <probe> is touched and removed for that.
function(file_clock var probe)
  file(TOUCH "${probe}")
  file_time(now "${probe}")
  file(REMOVE "${probe}")
  set(${var} "${now}" PARENT_SCOPE)
endfunction()

# file_time_is_coarse(<var> <time>): whether <time> falls on a whole second,
# as every time on a file system that keeps no fractions of a second does.
function(file_time_is_coarse var time)
  if(time MATCHES "[.]0+$")
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# file_wait_past(<ok_var> <path> <probe>): returns once a file touched now,
# <probe>, gets a later time than <path> has, so that whatever changes after
# that looks newer than <path> even where times have coarse steps. Sets
# <ok_var> to FALSE when that takes more than two seconds (<path> lies in the
# future).
function(file_wait_past ok_var path probe)
  file_time(target "${path}")
  string(TIMESTAMP deadline "%s" UTC)
  math(EXPR deadline "${deadline} + 2")
  set(ok TRUE)
  while(TRUE)
    file_clock(now "${probe}")
    if(now VERSION_GREATER target)
      break()
    endif()
    string(TIMESTAMP clock "%s" UTC)
    if(clock GREATER deadline)
      set(ok FALSE)
      break()
    endif()
  endwhile()
  set(${ok_var} ${ok} PARENT_SCOPE)
endfunction()

# file_write_depfile(<depfile> <target> <dependencies>...)
# Writes "<target>: <dependencies>..." as the compilers write it, so that
# Ninja and CMake's Makefiles read back every path, blanks and all.
function(file_write_depfile depfile target)
  set(escaped "")
  foreach(path IN ITEMS "${target}" LISTS ARGN)
    string(REPLACE "$" "$$" path "${path}")
    string(REGEX REPLACE "([ #])" "\\\\\\1" path "${path}")
    list(APPEND escaped "${path}")
  endforeach()
  list(POP_FRONT escaped target)
  list(JOIN escaped " " dependencies)
  file(WRITE "${depfile}" "${target}: ${dependencies}\n")
endfunction()
