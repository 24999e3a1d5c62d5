# The marker of a stamping run: the output by which Ninja and Make decide
# whether the build must stamp again, and the links through which they see
# the Git files that it watches.
#
# Both tools rerun the stamp when one of its inputs is newer than what they
# know of the marker, but they know different times:
#   - Make: the marker's own time.
#   - Ninja 1.11, when the run left stamped_values.cpp as it was: the newest of
#     the inputs when the run ended.
#   - Ninja 1.12 and later, likewise: the time the run started.
#   - Otherwise, Ninja: the newest of the run's outputs.
# So the marker is made when the run begins, before Git is asked, and takes
# its place only when the run ends, keeping that earlier time: to Make, and to
# Ninja 1.12 when nothing changed, a ref written after the refs were read is
# newer. Ninja may know a later time (the new stamped_values.cpp's; for 1.11 the
# inputs' as they are at the end), so the run looks at the watched files once
# more at its end, and one that changed after the run began leaves no marker.
# (A ref written in the instant between that look and Ninja 1.11's own is the
# one change that this cannot see.) The run writes none of the files that it
# watches, and a link that it points elsewhere shows the time of the file it
# leads to, so its own writes never look like a change. A run that cannot
# vouch for what it read leaves no marker at all, and the next build stamps
# again; so does a run that is killed.
#
# Included by the stamping script after file_times.cmake and file_update.cmake,
# whose functions it uses. Its functions return their results with
# return(PROPAGATE), which needs the policies of CMake 3.25.
cmake_policy(VERSION 3.25)

# stamp_marker_begin(<pending_var> <marker>): makes this run's marker, a file
# beside <marker> with a name of its own (two builds at once each have theirs),
# now, and sets <pending_var> to its path.
function(stamp_marker_begin pending_var marker)
  string(RANDOM LENGTH 12 suffix)
  set(${pending_var} "${marker}.new-${suffix}")
  file(WRITE "${${pending_var}}" "")
  return(PROPAGATE ${pending_var})
endfunction()

# stamp_marker_finish(<unvouched_var> <marker> <pending> <link_count> <watchable>
#                     <watched>)
# Points the <link_count> links that the build names as the stamp's inputs at
# the files <watched> (one a line) that show when the revision may have
# changed, then puts the pending marker in place of <marker>, unless the run
# cannot vouch for what it read. Then no marker is left, and <unvouched_var>
# says why, else it is empty: "unwatchable" when <watchable> is false (Git
# failed, or keeps its refs where the script does not look), "unlinked" when
# a watched file has no link, "clock" when the clock did not move past the
# run's start, "changed" when a watched file changed after the run began or
# in the second before it, and "whole seconds" when one has whole-second
# times as the marker has, so that a change in the same second would not look
# newer. The last look at the watched files comes right before the marker
# takes its place.
function(stamp_marker_finish unvouched_var marker pending link_count watchable watched)
  stamp_link_watched(linked "${marker}.watched" ${link_count} "${watched}")
  set(unvouched "")
  if(NOT watchable)
    set(unvouched unwatchable)
  elseif(NOT linked)
    set(unvouched unlinked)
  endif()
  file_time(started "${pending}")
  file_time_is_coarse(coarse_marker "${started}")
  if(unvouched STREQUAL "" AND NOT coarse_marker)
    # A ref written from here on gets a later time than the marker, even where
    # the clock moves in steps (a few milliseconds on most file systems).
    file_wait_past(waited "${started}" "${pending}.clock")
    if(NOT waited)
      set(unvouched clock)
    endif()
  endif()
  file_written_before(settled coarse "${started}" "${watched}")
  if(unvouched STREQUAL "" AND settled AND coarse AND NOT coarse_marker)
    # A watched file of whole seconds (on such a file system, or unpacked
    # from tar) is older than the run's second (two, for an even time), so
    # that any write since gave it another time, which a look now sees. A
    # write after that look gets the time of its step, which must be later
    # than every file this run wrote: the look waits for the next step.
    file_clock(now "${pending}.clock")
    string(REGEX REPLACE "[.].*$" "" now "${now}")
    math(EXPR step_end "${now} - ${now} % ${coarse} + ${coarse} - 1")
    file_wait_past(waited "${step_end}.999999" "${pending}.clock")
    if(NOT waited)
      set(unvouched clock)
    endif()
    file_written_before(settled coarse "${started}" "${watched}")
  endif()
  if(NOT unvouched STREQUAL "")
    # The first reason stands.
  elseif(NOT settled)
    set(unvouched changed)
  elseif(coarse AND coarse_marker)
    # Whole-second times, the marker's too: a ref written later in the second
    # that the marker was made in would look no newer than the marker.
    set(unvouched "whole seconds")
  endif()
  if(unvouched STREQUAL "")
    file_put_in_place("${pending}" "${marker}")
  else()
    file(REMOVE "${pending}" "${marker}")
  endif()
  set(${unvouched_var} "${unvouched}")
  return(PROPAGATE ${unvouched_var})
endfunction()

# stamp_link_watched(<linked_var> <folder> <count> <watched>)
# Points the symbolic links <folder>/0 to <folder>/<count - 1> at the files
# <watched>, one a line, in turn, and those left over at this file, which is
# an input of the stamp anyway: every link leads to a file that exists. A
# link is replaced only when it leads elsewhere; whatever else is found in
# its place, or in the folder's, is removed. Sets <linked_var> to whether
# each file now has its link: not when there are more files than links, or a
# link cannot be made.
function(stamp_link_watched linked_var folder count watched)
  if(NOT IS_DIRECTORY "${folder}")
    file(REMOVE "${folder}")
  endif()
  set(rest "${watched}")
  math(EXPR last "${count} - 1")
  foreach(n RANGE ${last})
    if(rest STREQUAL "")
      set(path "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    elseif(rest MATCHES "^([^\n]*)\n(.*)$")
      set(path "${CMAKE_MATCH_1}")
      set(rest "${CMAKE_MATCH_2}")
    endif()
    set(target "")
    if(IS_SYMLINK "${folder}/${n}")
      file(READ_SYMLINK "${folder}/${n}" target)
    endif()
    if(NOT target STREQUAL path)
      _stamp_link(failed "${folder}" ${n} "${path}")
      if(failed)
        set(${linked_var} FALSE)
        return(PROPAGATE ${linked_var})
      endif()
    endif()
  endforeach()
  if(rest STREQUAL "")
    set(${linked_var} TRUE)
  else()
    set(${linked_var} FALSE)
  endif()
  return(PROPAGATE ${linked_var})
endfunction()

# _stamp_link(<failed_var> <folder> <n> <path>): makes <folder>/<n> a
# symbolic link to <path>, in place of whatever was there, in one rename.
# Sets <failed_var> to the system's reason when the link cannot be made.
function(_stamp_link failed_var folder n path)
  set(link "${folder}/${n}")
  if(EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
    file(REMOVE_RECURSE "${link}")
  endif()
  file(MAKE_DIRECTORY "${folder}")
  string(RANDOM LENGTH 12 suffix)
  file(CREATE_LINK "${path}" "${link}.new-${suffix}" RESULT ${failed_var} SYMBOLIC)
  if(NOT ${failed_var})
    file(RENAME "${link}.new-${suffix}" "${link}" RESULT ${failed_var})
  endif()
  if(${failed_var})
    file(REMOVE "${link}.new-${suffix}")
  endif()
  return(PROPAGATE ${failed_var})
endfunction()
