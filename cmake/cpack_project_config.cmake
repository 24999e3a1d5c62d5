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

# ZIP entries keep their times as local time: the time zone is UTC for
# everyone. The times themselves are the commit's (cmake/cpack_entry_times.cmake).
set(ENV{TZ} UTC)
