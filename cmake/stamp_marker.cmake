# The marker of a stamping run: the output by which Ninja and Make decide
# whether the build must stamp again, and the depfile that names the files
# they compare it with.
#
# Both tools rerun the stamp when a watched file is newer than what they know
# of the marker, but they know different times:
#   - Make: the marker's own time.
#   - Ninja 1.11, when the run left build_info.cpp as it was: the newest input
#     it knew of when the run ended (with the depfile's time, where the depfile
#     does not go into its deps log, as before CMake 3.29).
#   - Ninja 1.12 and later, likewise: the time the run started.
#   - Otherwise, Ninja: the newest of the run's outputs.
# So the marker is made when the run begins, before Git is asked, and takes
# its place only when the run ends, keeping that earlier time: to Make, and to
# Ninja 1.12 when nothing changed, a ref written after the refs were read is
# newer. Ninja may know a later time (the new build_info.cpp's; for 1.11 the
# depfile's), so the run looks at the watched files once more at its end, and
# one that changed after the run began leaves no marker. (A ref written in the
# instant between that look and Ninja 1.11's own is the one change that this
# cannot see.) Nothing that the run reads as an input is written during the
# run, so its own writes never look like a change. A run that cannot vouch for
# what it read leaves no marker at all, and the next build stamps again; so
# does a run that is killed.
include("${CMAKE_CURRENT_LIST_DIR}/file_times.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/file_update.cmake")

# stamp_marker_begin(<pending_var> <marker>): makes this run's marker, a file
# beside <marker> with a name of its own (two builds at once each have theirs),
# now, and sets <pending_var> to its path.
function(stamp_marker_begin pending_var marker)
  string(RANDOM LENGTH 12 suffix)
  set(pending "${marker}.new-${suffix}")
  file(WRITE "${pending}" "")
  set(${pending_var} "${pending}" PARENT_SCOPE)
endfunction()

# stamp_marker_finish(<marker> <pending> <depfile> <watchable> <watched>...)
# Writes <depfile>, naming the files <watched> that show when the revision may
# have changed, then puts the pending marker in place of <marker>, unless the
# run cannot vouch for what it read: when <watchable> is false (Git failed, or
# keeps its refs where the script does not look), or when a watched file
# changed after the run began or has whole-second times, so that a change in
# the same second would not look newer. Then no marker is left.
function(stamp_marker_finish marker pending depfile watchable)
  set(watched "${ARGN}")
  # CMake takes a depfile that names no file for a missing one; this file, an
  # input of the run anyway, is always there.
  stamp_write_depfile("${depfile}" "${marker}" ${watched} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  file_time(started "${pending}")
  set(trusted ${watchable})
  file_time_is_coarse(coarse "${started}")
  if(trusted AND NOT coarse)
    # A ref written from here on gets a later time than the marker, even where
    # the clock moves in steps (a few milliseconds on most file systems).
    file_wait_past(trusted "${started}" "${pending}.clock")
  endif()
  foreach(path IN LISTS watched)
    file_time(changed "${path}")
    file_time_is_coarse(coarse "${changed}")
    if(changed STREQUAL "" OR NOT changed VERSION_LESS started OR coarse)
      set(trusted FALSE)
    endif()
  endforeach()
  if(trusted)
    file_put_in_place("${pending}" "${marker}")
  else()
    file(REMOVE "${pending}" "${marker}")
  endif()
endfunction()

# stamp_write_depfile(<depfile> <target> <dependencies>...)
# Writes "<target>: <dependencies>..." as the compilers write it, so that
# Ninja and CMake's Makefiles read back every path, blanks and all.
function(stamp_write_depfile depfile target)
  set(escaped "")
  foreach(path IN ITEMS "${target}" LISTS ARGN)
    string(REPLACE "$" "$$" path "${path}")
    string(REGEX REPLACE "([ #])" "\\\\\\1" path "${path}")
    list(APPEND escaped "${path}")
  endforeach()
  list(POP_FRONT escaped target)
  list(JOIN escaped " " dependencies)
  file_update("${depfile}" "${target}: ${dependencies}\n")
endfunction()
