# The build information: the stamp that writes the three values into
# stamped_values.cpp, and the object library tovaro-quil::build_info, which
# a superproject links and the tests too. Included by the top-level
# CMakeLists.txt, in whose directory the program is made as well: see
# version_report/version_report.cmake. Its files go to build_info/ of the
# build tree; it leaves none of its variables set.
block()
set(source_dir "${CMAKE_CURRENT_LIST_DIR}")
set(binary_dir "${PROJECT_BINARY_DIR}/build_info")
include("${PROJECT_SOURCE_DIR}/cmake/revision_check.cmake")
include("${PROJECT_SOURCE_DIR}/cmake/stamp_files.cmake")

# Ninja and Make take a tab or a line break in a path for the end of a name,
# in the compilers' dependency files as in the stamp's: such a tree would
# rebuild on every build, or not build at all.
foreach(dir IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
  if(dir MATCHES "[\t\n]")
    string(REPLACE "\t" "<tab>" dir "${dir}")
    string(REPLACE "\n" "<line break>" dir "${dir}")
    message(FATAL_ERROR "The path ${dir} holds a tab or a line break, which Ninja and Make cannot "
                        "name in their dependency files: use a path without them.")
  endif()
endforeach()

# A packager who builds outside a Git checkout gives the commit here.
string(CONCAT id_help "Object name of the commit built from (${tovaro_quil_id_min_digits} to "
                      "${tovaro_quil_id_max_digits} hex digits); empty: ask the tree")
set(TOVARO_QUIL_REVISION_ID "" CACHE STRING "${id_help}")
set(TOVARO_QUIL_REVISION_TIME "" CACHE STRING
    "Committer time of that commit in Unix seconds (git log -1 --format=%ct)")
if(NOT TOVARO_QUIL_REVISION_ID STREQUAL "" OR NOT TOVARO_QUIL_REVISION_TIME STREQUAL "")
  if(TOVARO_QUIL_REVISION_ID STREQUAL "" OR TOVARO_QUIL_REVISION_TIME STREQUAL "")
    message(FATAL_ERROR "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME go together: "
                        "give both or neither.")
  endif()
  # Checked before they go on the command line below.
  tovaro_quil_check_revision(error time "${TOVARO_QUIL_REVISION_ID}" "${TOVARO_QUIL_REVISION_TIME}"
                             "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
  if(error)
    message(FATAL_ERROR "${error}")
  endif()
endif()

set(generated "${binary_dir}/stamped_values.cpp")
# The revision that the last stamp found; the release archives take their
# entries' times from it.
set(record "${binary_dir}/build_info.revision")
set(stamp_script "${PROJECT_SOURCE_DIR}/cmake/stamp_build_info.cmake")
# How many Git files a build can watch. Of the refs the stamp watches at most
# 11: HEAD, the three symbolic refs at the most that Git follows from it and
# the branch, each a file and its folder, and the packed refs. The rest is
# for what leads from the tree to its Git directory: a .git file, the file by
# which a linked worktree's Git directory names it back and the one that
# names its common directory, the folder of each symbolic link on the way,
# and the repository's configuration, which names its ref store. 24 links
# leave room for 13 of those; with more, every build stamps, and the
# configure step says so.
set(link_count 24)
set(stamp_definitions
    -D "PACKAGE=${PROJECT_NAME}"
    -D "VERSION=${PROJECT_VERSION}"
    -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    -D "GIT_EXECUTABLE=${GIT_EXECUTABLE}"
    -D "TOVARO_QUIL_REVISION_ID=${TOVARO_QUIL_REVISION_ID}"
    -D "TOVARO_QUIL_REVISION_TIME=${TOVARO_QUIL_REVISION_TIME}"
    -D "TEMPLATE=${source_dir}/stamped_values.cpp.in"
    -D "OUTPUT=${generated}"
    -D "RECORD=${record}"
    -D "LINK_COUNT=${link_count}")
# The Windows version resource takes its product version from the same run.
set(resource_template "")
set(resource "")
if(WIN32)
  set(resource_template "${PROJECT_SOURCE_DIR}/version_report/product_version.rc.in")
  set(resource "${PROJECT_BINARY_DIR}/version_report/product_version.rc")
  list(APPEND stamp_definitions -D "RESOURCE_TEMPLATE=${resource_template}" -D
       "RESOURCE_OUTPUT=${resource}")
endif()
# Every file that the stamp writes.
set(stamped_outputs "${generated}" ${resource} "${record}")

# Stamp once now, so that a tree whose commit cannot be told fails here,
# before anything is compiled, and the log says what was stamped...
execute_process(COMMAND "${CMAKE_COMMAND}" ${stamp_definitions} -P "${stamp_script}"
                RESULT_VARIABLE stamp_result)
if(NOT stamp_result EQUAL 0)
  # The script has said why, in its own error above.
  message(FATAL_ERROR "The build information cannot be stamped: see the error above.")
endif()
# Make, unlike Ninja, does not run the stamp when one of the files that it
# writes has gone. But before each build it runs CMake's check of the build
# system, which configures again when a file that configure wrote is missing,
# and so stamps anew: the stamped files are made known to it as such, through
# file(CONFIGURE) of what they hold, which leaves them as they are ("@" stands
# for itself; no line of them starts with #cmakedefine). A build tree made
# with CMAKE_SUPPRESS_REGENERATION has no such check: there a removed file
# stays removed until the next configure.
if(NOT CMAKE_GENERATOR MATCHES "Ninja")
  set(at "@")
  foreach(output IN LISTS stamped_outputs)
    file(READ "${output}" text)
    string(REPLACE "@" "@at@" text "${text}")
    file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
  endforeach()
endif()
# ...and again in a build whenever one of the Git files that tell where HEAD
# is has changed: a new commit needs no re-configure, and a build with nothing
# changed runs nothing. The build sees those files through the link_count
# links in build_info.marker.watched/, which the stamp points at them, so
# that Ninja's and Make's files name paths of the build tree alone, never a
# path in the repository, whose branch names may hold any character. Each
# link has a rule that runs no command, so that a link that is missing, or
# leads to a file that has gone, only makes the stamp run, which points it
# anew. The links are named here, not in a depfile: of two builds at once,
# one may find no depfile to read into Ninja's deps log (the other has read
# and removed it), and would then record that the stamp watches nothing.
set(marker "${binary_dir}/build_info.marker")
set(links "")
math(EXPR last_link "${link_count} - 1")
foreach(n RANGE ${last_link})
  add_custom_command(OUTPUT "${marker}.watched/${n}" COMMENT "")
  list(APPEND links "${marker}.watched/${n}")
endforeach()
# The file touched here, after the refs were read, is newer than any earlier
# marker: Make, which does not see a changed command, stamps again after a
# re-configure too. Removed, it is made again by the next build, which then
# stamps.
set(configured "${binary_dir}/build_info.configured")
file(TOUCH "${configured}")
add_custom_command(OUTPUT "${configured}" COMMAND "${CMAKE_COMMAND}" -E touch "${configured}"
                   VERBATIM)
# The objects compiled from stamped_values.cpp, the library's and the
# program's, which the script removes when the clock was set back and they
# would look newer than the new text to Make. With a multi-config generator,
# one marker serves every configuration, whose objects differ: there they are
# left out, so that the command is the same for each. Ninja Multi-Config, the
# one the project is tested with, sees the change anyway.
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(objects "")
if(NOT multi_config)
  set(objects "$<TARGET_OBJECTS:tovaro_quil_build_info>;$<TARGET_OBJECTS:tovaro-quil-version>")
  set(objects "$<FILTER:${objects},INCLUDE,/stamped_values[^/]*$>")
endif()
add_custom_command(
  OUTPUT "${marker}"
  BYPRODUCTS ${stamped_outputs}
  COMMAND "${CMAKE_COMMAND}" ${stamp_definitions} -D "MARKER=${marker}" -D "OBJECTS=${objects}"
          -P "${stamp_script}"
  DEPENDS "${configured}" "${source_dir}/stamped_values.cpp.in" "${source_dir}/archive-revision"
          ${resource_template}
          "${stamp_script}" "${PROJECT_SOURCE_DIR}/cmake/stamp_files.cmake"
          ${tovaro_quil_stamp_helpers} ${tovaro_quil_stamp_helpers_on_demand} ${links}
  COMMENT "Stamping the build information"
  VERBATIM)

# The accessors in build_info.cpp return the texts of the generated
# stamped_values.cpp, which holds nothing else: a new commit compiles that
# small file alone. The marker among the sources ties the custom command to
# each target that compiles them, which Makefiles need to run it there. The
# program compiles them too, rather than link this library, so that Make
# builds it as one target, with one round of its sub-makes; the library
# itself is built only for what links it (a superproject, the tests), and
# after the program (see version_report/version_report.cmake).
set(sources "${source_dir}/build_info.cpp" "${generated}" "${marker}" "${source_dir}/build_info.h"
            "${source_dir}/stamped_values.h")
add_library(tovaro_quil_build_info OBJECT EXCLUDE_FROM_ALL ${sources})
target_include_directories(tovaro_quil_build_info PUBLIC "${source_dir}")
target_link_libraries(tovaro_quil_build_info PRIVATE tovaro_quil_cxx)
# Position-independent, so that a superproject may link it into a shared
# library as well as into a program: the accessors read the stamped texts
# of another object.
set_target_properties(tovaro_quil_build_info PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The revision record, for CPack, and the stamped part of the Windows version
# resource, which version_report's resource includes. CPack also checks that
# the program it packs was built from what a stamp writes now: for that it
# takes the stamped source and the stamp's command as configure runs it. The
# tests take the number of links, to make a way longer than they cover.
set_target_properties(
  tovaro_quil_build_info
  PROPERTIES TOVARO_QUIL_REVISION_RECORD "${record}" TOVARO_QUIL_RESOURCE "${resource}"
             TOVARO_QUIL_STAMPED_SOURCE "${generated}"
             TOVARO_QUIL_STAMP "${CMAKE_COMMAND};${stamp_definitions};-P;${stamp_script}"
             TOVARO_QUIL_LINK_COUNT ${link_count})
add_library(tovaro-quil::build_info ALIAS tovaro_quil_build_info)
endblock()
