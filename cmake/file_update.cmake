# Writing the stamping script's files so that a full disk, a kill at any
# moment or a second build at once never leaves a short or empty one behind.
# Included by the stamping script after file_times.cmake.

# file_update(<path> <content> [NEWER [DERIVED <files>...]])
# Gives <path> the text <content>, and leaves it alone when it already has it.
# The text goes to a temporary file beside <path>, is read back and then takes
# the old file's place in one rename: readers see the old text or the new one,
# whole. A write that fails stops the script with "cannot write <path>: " and
# the system's reason.
# With NEWER, the new file gets a later time than every file written before
# it, the old one and all that was built from it (its object file, the
# programs linked with that): the clock is waited for where it moves in steps
# (whole seconds on some file systems), so that Ninja and Make see a change
# and Make, which compares the times of each step's files alone, rebuilds
# every step after it. DERIVED names files made from the old text, such as
# its object file: one that still does not look older than the new text (the
# clock was set back) is removed before the rename, so that it is made again.
function(file_update path content)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NEWER" "" "DERIVED")
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  string(RANDOM LENGTH 12 suffix)
  set(temp "${path}.tmp-${suffix}")
  if(arg_NEWER)
    # Written once a file written now gets a later time than one written a
    # moment ago. Its time is the system's own: a file touched after it was
    # written would take a faked time (faketime, a wrong clock), and an output
    # dated ahead would keep Ninja from ever seeing a ref that changed.
    file_clock(now "${temp}.clock")
    file_wait_past(ignored "${now}" "${temp}.clock")
  endif()
  file(WRITE "${temp}" "${content}")
  # file(WRITE) reports a file that it cannot open, but not a write that fails.
  file(READ "${temp}" written)
  if(NOT written STREQUAL content)
    # Copying a file reports the system's reason; it fails as the write did.
    file(COPY_FILE "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${temp}" RESULT reason)
    file(REMOVE "${temp}")
    if(reason STREQUAL "0")
      set(reason "the file reads back other than it was written")
    endif()
    message(FATAL_ERROR "cannot write ${path}: ${reason}")
  endif()
  if(arg_NEWER)
    file_time(new_time "${temp}")
    foreach(derived IN LISTS arg_DERIVED)
      file_time(made "${derived}")
      if(NOT made STREQUAL "" AND NOT made VERSION_LESS new_time)
        file(REMOVE "${derived}")
      endif()
    endforeach()
  endif()
  file_put_in_place("${temp}" "${path}")
endfunction()

# file_put_in_place(<temp> <path>): renames <temp> over <path>, or removes it
# and stops with "cannot write <path>: " and the system's reason.
function(file_put_in_place temp path)
  file(RENAME "${temp}" "${path}" RESULT reason)
  if(NOT reason STREQUAL "0")
    file(REMOVE "${temp}")
    message(FATAL_ERROR "cannot write ${path}: ${reason}")
  endif()
endfunction()
