# The program, tovaro-quil-version, with its manual page. Included by the
# top-level CMakeLists.txt after build_info/build_info.cmake, whose library's
# sources it compiles with its own; it is made in version_report/ of the
# build tree unless CMAKE_RUNTIME_OUTPUT_DIRECTORY says otherwise.
block()
set(source_dir "${CMAKE_CURRENT_LIST_DIR}")
set(binary_dir "${PROJECT_BINARY_DIR}/version_report")
get_target_property(build_info_sources tovaro_quil_build_info SOURCES)
add_executable(tovaro-quil-version "${source_dir}/main.cpp" ${build_info_sources})
target_include_directories(
  tovaro-quil-version PRIVATE
  "$<TARGET_PROPERTY:tovaro_quil_build_info,INTERFACE_INCLUDE_DIRECTORIES>")
target_link_libraries(tovaro-quil-version PRIVATE tovaro_quil_cxx)
# The library, and so what links it, is built after the program, whose build
# stamps first: with make -j, two targets that carry the stamp's rule would
# otherwise run it at once, and each might rewrite the other's files.
add_dependencies(tovaro_quil_build_info tovaro-quil-version)
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set_target_properties(tovaro-quil-version PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${binary_dir}")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The program needs the C runtime alone: the C++ runtime and libm are linked
  # only when something in them is used, and nothing is.
  target_link_options(tovaro-quil-version PRIVATE LINKER:--as-needed)
elseif(WIN32)
  # A console program for Windows Vista (6.0) and later, with a manifest and a
  # version resource made from the project's version.
  enable_language(RC)
  configure_file("${source_dir}/tovaro-quil-version.manifest"
                 "${binary_dir}/tovaro-quil-version.manifest" @ONLY)
  set(manifest "${binary_dir}/tovaro-quil-version.manifest")
  get_target_property(PRODUCT_VERSION_RC tovaro_quil_build_info TOVARO_QUIL_RESOURCE)
  configure_file("${source_dir}/tovaro-quil-version.rc.in" "${binary_dir}/tovaro-quil-version.rc"
                 @ONLY)
  set(resource "${binary_dir}/tovaro-quil-version.rc")
  target_sources(tovaro-quil-version PRIVATE "${resource}")
  # Neither generator follows what windres reads besides the .rc itself
  # (Ninja nothing, Makefiles #include lines only): name it. The product
  # version is stamped by build_info whenever the commit changes.
  set_source_files_properties(
    "${resource}" PROPERTIES OBJECT_DEPENDS
                             "${manifest};${PRODUCT_VERSION_RC}")
  if(MINGW)
    target_link_options(
      tovaro-quil-version PRIVATE LINKER:--major-subsystem-version,6
      LINKER:--minor-subsystem-version,0 LINKER:--major-os-version,6 LINKER:--minor-os-version,0
      # No link time in the header, so that a build can be repeated to the byte.
      LINKER:--no-insert-timestamp)
  endif()
endif()

# The manual page names the project's version and is dated with its release:
# the date in CHANGELOG.md's heading of that version, `## <version>
# (<yyyy-mm-dd>)`, or "not released yet" while no heading gives one. It is made
# in the build tree, again whenever CHANGELOG.md changes.
set(changelog "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS "${changelog}" heading REGEX "^## ${version_pattern} \\([0-9]+-[0-9]+-[0-9]+\\)$")
set(RELEASE_DATE "not released yet")
if(heading MATCHES "\\(([0-9-]+)\\)$")
  set(RELEASE_DATE "${CMAKE_MATCH_1}")
endif()
configure_file("${source_dir}/tovaro-quil-version.1.in" "${binary_dir}/tovaro-quil-version.1" @ONLY)

if(TOVARO_QUIL_INSTALL)
  if(PROJECT_IS_TOP_LEVEL)
    # When CPack installs the files of this project's release archives, the
    # program must be built from what a stamp writes now
    # (cmake/cpack_program_check.cmake), and the entries and the stripped
    # program take the time of the commit that it was stamped with
    # (cmake/cpack_entry_times.cmake). A plain install, and a superproject's
    # CPack, do neither.
    set(program "$<TARGET_FILE:tovaro-quil-version>")
    get_target_property(stamped tovaro_quil_build_info TOVARO_QUIL_STAMPED_SOURCE)
    get_target_property(record tovaro_quil_build_info TOVARO_QUIL_REVISION_RECORD)
    get_target_property(stamp tovaro_quil_build_info TOVARO_QUIL_STAMP)
    set(code [[
get_property(role GLOBAL PROPERTY CMAKE_ROLE)
if(role STREQUAL "CPACK")
  include([==[@PROJECT_SOURCE_DIR@/cmake/cpack_program_check.cmake]==])
  tovaro_quil_check_packed_program([==[@PROJECT_BINARY_DIR@]==] [==[@program@]==]
                                   [==[@stamped@]==] [==[@record@]==] [==[@stamp@]==])
  include([==[@PROJECT_SOURCE_DIR@/cmake/cpack_entry_times.cmake]==])
  tovaro_quil_entry_times([==[@record@]==])
endif()
]])
    string(CONFIGURE "${code}" code @ONLY)
    install(CODE "${code}")
  endif()
  install(TARGETS tovaro-quil-version RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  if(WIN32)
    # A Windows user unpacks the archive and finds the README beside bin\.
    set(doc_dir .)
  else()
    install(FILES "${binary_dir}/tovaro-quil-version.1"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    # Not CMAKE_INSTALL_DOCDIR: inside a superproject that names the
    # superproject's folder, whose own README this must not replace.
    set(doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  endif()
  # The README links to the pages of doc/, which go beside it, so that its
  # links lead to them in the installed copy as in the source tree.
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${doc_dir}")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/doc" DESTINATION "${doc_dir}")
endif()
endblock()
