# Modification times as Ninja and Make see them, for the stamping script: when
# a file looks newer than another, and waiting for the clock to move on.
# A time is "<seconds>.<microseconds>", compared with VERSION_LESS and friends.

# file_time(<var> <path>): the time of <path>; empty when it does not exist.
function(file_time var path)
  file(TIMESTAMP "${path}" time "%s.%f" UTC)
  set(${var} "${time}" PARENT_SCOPE)
endfunction()

# file_clock(<var> <probe>): the time that a file written now gets, as the
# build tools will compare it; <probe> is written and removed for that. (It is
# written, not touched: the time of a write is the system's own.)
function(file_clock var probe)
  file(WRITE "${probe}" "")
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

# file_written_before(<before_var> <coarse_var> <time> <files>)
# Sets <before_var> to whether each of the files <files>, one a line, was
# last written before <time>, so that any later write gives it another time:
# false when one was not (or is missing, or has whole-second times from the
# same second, or the same two where the time is even). Sets <coarse_var> to
# the longest step of those times: 0 where none falls on a whole second, else
# 1 or, for an even one, 2.
function(file_written_before before_var coarse_var time files)
  set(step 0)
  set(rest "${files}")
  while(rest MATCHES "^([^\n]*)\n(.*)$")
    set(path "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    # file_time and file_time_is_coarse, without the calls, which cost more
    # than the look itself: this runs for each watched file in every stamp.
    file(TIMESTAMP "${path}" changed "%s.%f" UTC)
    if(changed MATCHES "^([0-9]+)[.]0+$")
      # A whole second: a write later in the same second would keep that
      # time; in the same two seconds, where the time is even, as FAT keeps
      # times.
      math(EXPR file_step "2 - ${CMAKE_MATCH_1} % 2")
      math(EXPR changed_by "${CMAKE_MATCH_1} + ${file_step}")
      if(file_step GREATER step)
        set(step ${file_step})
      endif()
    else()
      set(changed_by "${changed}")
    endif()
    if(changed STREQUAL "" OR time VERSION_LESS_EQUAL changed_by)
      set(${before_var} FALSE PARENT_SCOPE)
      set(${coarse_var} 0 PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${before_var} TRUE PARENT_SCOPE)
  set(${coarse_var} ${step} PARENT_SCOPE)
endfunction()

# file_system_seconds(<var>): the system clock in Unix seconds.
function(file_system_seconds var)
  # string(TIMESTAMP) takes the time from SOURCE_DATE_EPOCH when that is set,
  # as a builder such as dpkg does: it is unset for the call, and the
  # builder's value is put back after.
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  unset(ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP now "%s" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # an empty value unsets it
  set(${var} "${now}" PARENT_SCOPE)
endfunction()

# file_wait_past(<ok_var> <time> <probe>): returns once a file written now,
# <probe>, gets a later time than <time>, so that whatever is written after
# that looks newer than <time> even where times have coarse steps. Gives up
# once the system clock, in whole seconds, has passed two seconds after that
# of the first look (two to three seconds), and sets <ok_var> to FALSE:
# <time> then lies in the future, or the file system's clock does not move.
function(file_wait_past ok_var time probe)
  set(ok TRUE)
  # The system clock is read only when a look finds <time> not yet past: most
  # often it is past at the first.
  set(deadline "")
  while(TRUE)
    file_clock(now "${probe}")
    if(now VERSION_GREATER time)
      break()
    endif()
    file_system_seconds(clock)
    if(deadline STREQUAL "")
      math(EXPR deadline "${clock} + 2")
    elseif(clock GREATER deadline)
      set(ok FALSE)
      break()
    endif()
  endwhile()
  set(${ok_var} ${ok} PARENT_SCOPE)
endfunction()
