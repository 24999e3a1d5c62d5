# Writes the release tarball of HEAD, <NAME>.tar.gz, and its checksum in the
# form `sha256sum -c` reads, <NAME>.tar.gz.sha256, into OUTPUT_DIR. `git
# archive` fills in build_info/archive-revision so that the tarball builds with
# no Git data. Stops when HEAD is tagged for another version than VERSION;
# warns when the tree has changes that the tarball does not hold.
#
#   cmake -D SOURCE_DIR=<tree> -D GIT_EXECUTABLE=<git> -D NAME=<tovaro-quil-x.y.z>
#         -D VERSION=<x.y.z> -D OUTPUT_DIR=<dir> -P make_dist.cmake
cmake_minimum_required(VERSION 3.25)
foreach(helper IN ITEMS revision_check source_git source_git_head source_git_dist)
  include("${CMAKE_CURRENT_LIST_DIR}/${helper}.cmake")
endforeach()

set(tar "${OUTPUT_DIR}/${NAME}.tar")
# A run that fails leaves nothing behind that could pass for its tarball.
file(REMOVE "${tar}" "${tar}.gz" "${tar}.gz.sha256")
# stop_on_error(<error> <tar> <name> [<hint>]): stops with <error>, when there
# is one, and the hint, by default what a release tarball needs, leaving
# neither <tar> nor <tar>.gz, the tarball <name>.tar.gz, behind.
function(stop_on_error error tar name)
  if(error)
    file(REMOVE "${tar}" "${tar}.gz")
    if(NOT error MATCHES "[.]$")
      string(APPEND error ".")
    endif()
    set(hint "${ARGN}")
    if(hint STREQUAL "")
      set(hint "A release tarball is made from a Git checkout with Git and GNU gzip installed.")
    endif()
    message(FATAL_ERROR "Cannot make ${name}.tar.gz: ${error}\n${hint}")
  endif()
endfunction()

# The tarball is compressed by GNU gzip, not by Git or CMake, so that its bytes
# are the same whoever makes it: Git 2.38 and later compress with zlib, and
# zlib's output (like that of zlib-ng, which some systems put in its place)
# changes with its version; CMake's gzip also writes the current time into the
# header. GNU gzip has its own compressor, independent of zlib, and is what Git
# ran (`gzip -cn`) before 2.38; -n leaves the name and time out of the header.
# Other gzips (BSD, macOS, BusyBox) compress differently, so they are refused.
find_program(gzip gzip)
if(NOT gzip)
  set(error "gzip was not found")
else()
  execute_process(COMMAND "${gzip}" --version OUTPUT_VARIABLE gzip_version ERROR_QUIET)
  if(NOT gzip_version MATCHES "^gzip 1\\.")
    string(REGEX REPLACE "\n.*" "" gzip_version "${gzip_version}")
    set(error "`${gzip}` is no GNU gzip: its --version says \"${gzip_version}\"")
  endif()
endif()
stop_on_error("${error}" "${tar}" "${NAME}")

source_git_head(status id top git_dir common_dir store error "${SOURCE_DIR}" "${GIT_EXECUTABLE}")
stop_on_error("${error}" "${tar}" "${NAME}")
# A tree that is part of a bigger repository (a copy committed there, a `git
# subtree`) has that repository's commits, and `git archive` would pack the
# whole of it: the tarball is made from the project's own checkout.
file(REAL_PATH "${SOURCE_DIR}" real_source)
if(NOT top STREQUAL real_source)
  string(CONCAT error "${SOURCE_DIR} is part of the Git repository at ${top}, whose commits hold "
                      "that whole repository, not this project's history")
endif()
stop_on_error("${error}" "${tar}" "${NAME}"
              "Make the release tarball in a checkout of the project's own repository.")
# The tarball's archive revision gets the commit's time as Git gives it: a
# commit it gives none for, or one out of range, would make a tarball that
# cannot build.
if(status STREQUAL "ok")
  source_git_commit(status id time error "${SOURCE_DIR}" "${GIT_EXECUTABLE}" "${id}")
endif()
stop_on_error("${error}" "${tar}" "${NAME}")
tovaro_quil_check_revision(error time "${id}" "${time}" "Git, for commit ${id},")
stop_on_error("${error}" "${tar}" "${NAME}")
source_git_version_tags(tags error "${SOURCE_DIR}" "${GIT_EXECUTABLE}" "${id}")
stop_on_error("${error}" "${tar}" "${NAME}")
if(tags AND NOT "v${VERSION}" IN_LIST tags)
  list(JOIN tags ", " tags)
  message(FATAL_ERROR "HEAD is tagged ${tags}, but project() gives version ${VERSION}: set the "
                      "version in CMakeLists.txt to the tag's, or tag the release v${VERSION}.")
endif()
source_git_changes(changes error "${SOURCE_DIR}" "${GIT_EXECUTABLE}")
stop_on_error("${error}" "${tar}" "${NAME}")
if(changes)
  message(WARNING "The tarball holds HEAD, ${id}, without these changes in the tree:\n${changes}")
endif()

source_git_archive(error "${SOURCE_DIR}" "${GIT_EXECUTABLE}" "${tar}" "${NAME}" "${id}"
                   "${common_dir}")
stop_on_error("${error}" "${tar}" "${NAME}")
unset(ENV{GZIP}) # gzip takes options such as --rsyncable from it, which change the bytes
execute_process(COMMAND "${gzip}" -n -9 "${tar}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  set(error "`gzip` failed: ${result}")
endif()
stop_on_error("${error}" "${tar}" "${NAME}")
file(SHA256 "${tar}.gz" sum)
file(WRITE "${tar}.gz.sha256" "${sum}  ${NAME}.tar.gz\n")
message(STATUS "Wrote ${tar}.gz of commit ${id}, SHA-256 ${sum}")
