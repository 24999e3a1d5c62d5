# Gives what CPack writes the committer time of the commit that the last
# stamp wrote into the program, through SOURCE_DATE_EPOCH. Read with CPack's
# project config, before CPack builds and installs, and run again by CPack
# once it has installed the files that it packs, before it writes the archive.
include("${CMAKE_CURRENT_LIST_DIR}/revision.cmake")
tovaro_quil_read_revision("${CPACK_TOVARO_QUIL_REVISION_RECORD}"
                          "${CPACK_TOVARO_QUIL_REVISION_RECORD}" id time error)
if(error)
  message(FATAL_ERROR "${error}\nBuild the project before packaging it.")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${time}")
