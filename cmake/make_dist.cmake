# Writes the release tarball of HEAD with `git archive`, which also fills in
# build_info/archive-revision so that the tarball builds with no Git data.
#
#   cmake -D SOURCE_DIR=<tree> -D GIT_EXECUTABLE=<git> -D NAME=<tovaro-quil-x.y.z>
#         -D OUTPUT=<NAME.tar.gz> -P make_dist.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/source_git.cmake")

source_git_head(id git_dir common_dir error)
if(NOT error)
  source_git(out error archive --format=tar.gz "--prefix=${NAME}/" -o "${OUTPUT}" "${id}")
endif()
if(error)
  message(FATAL_ERROR "Cannot make ${NAME}.tar.gz: ${error}\n"
                      "A release tarball is made from a Git checkout with Git installed.")
endif()
message(STATUS "Wrote ${OUTPUT} of commit ${id}")
