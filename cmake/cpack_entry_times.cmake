# The time that CPack gives what it writes: the committer time of the commit
# that the last stamp wrote into the program, through SOURCE_DATE_EPOCH,
# unless the builder gave one (an empty one, as some CI systems export, is
# none). Included by the install step when CPack runs it: after the build that
# CPack runs first with Makefiles, which may have stamped a newer commit, and
# before the program is installed and stripped (mingw-w64's strip writes
# SOURCE_DATE_EPOCH, or else the current time, into the Windows program's
# header). The archive, written after the install, takes the same time.
include("${CMAKE_CURRENT_LIST_DIR}/revision_check.cmake")

# tovaro_quil_entry_times(<record>): sets SOURCE_DATE_EPOCH to the time of the
# revision that the record of the last stamp, <record>, keeps.
function(tovaro_quil_entry_times record)
  # A time set here for an earlier generator of the same cpack run is not the
  # builder's: CPack's build for this one may have stamped again since.
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL ""
     AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "$ENV{TOVARO_QUIL_COMMIT_TIME}")
    return()
  endif()
  tovaro_quil_read_revision("${record}" "${record}" id time error)
  if(error)
    message(FATAL_ERROR "${error}\nBuild the project before packaging it.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${time}")
  set(ENV{TOVARO_QUIL_COMMIT_TIME} "${time}")
endfunction()
