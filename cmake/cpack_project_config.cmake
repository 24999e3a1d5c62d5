# Read by cpack for each generator, of the binary archives and of the source
# package alike.

# The source package (`package_source`) would copy the whole source folder,
# every build tree inside it too (the Windows one with its Wine prefix):
# gigabytes. The release tarball is dist's, `git archive` of HEAD.
if(DEFINED CPACK_SOURCE_INSTALLED_DIRECTORIES) # in CPackSourceConfig.cmake alone
  cmake_path(GET CPACK_SOURCE_OUTPUT_CONFIG_FILE PARENT_PATH build_dir)
  message(FATAL_ERROR "package_source makes no release tarball; the dist target does: "
                      "cmake --build \"${build_dir}\" --target dist")
endif()

# A release archive carries no time of the build: without a SOURCE_DATE_EPOCH
# of the builder's, every entry, and the gzip header, get the committer time
# of the commit that the program was stamped with. It is read here, for the
# strip that CPack runs as it installs the files (mingw-w64's strip writes
# SOURCE_DATE_EPOCH, or else the current time, into the Windows program's
# header), and again once they are installed, for the archive itself: the
# build that CPack runs first with Makefiles may have stamped a newer commit.
# ZIP entries keep their times as local time, so the time zone is UTC for
# everyone. An empty SOURCE_DATE_EPOCH, as some CI systems export, is none.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  include("${CMAKE_CURRENT_LIST_DIR}/cpack_entry_times.cmake")
  list(APPEND CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_entry_times.cmake")
endif()
set(ENV{TZ} UTC)
