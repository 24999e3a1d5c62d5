# Writes the source of build_info: the package version and the commit that the
# package is built from. It runs once at configure time and again on every
# build, so that a new commit or a checkout is picked up by a plain build. The
# source is rewritten only when a value changed: an unchanged commit compiles
# and links nothing.
#
#   cmake -D VERSION=2.1.15 -D SOURCE_DIR=<tree> -D GIT_EXECUTABLE=<git>
#         -D TEMPLATE=<build_info.cpp.in> -D OUTPUT=<build_info.cpp>
#         -D REVISION_FILE=<file kept between builds> -P stamp_build_info.cmake
cmake_minimum_required(VERSION 3.25)

# Git is asked about SOURCE_DIR and nothing else. These variables, set by a
# caller such as a Git hook, would point it at another repository (the list is
# what `git rev-parse --local-env-vars` prints).
set(git_local_env_vars
    GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT
    GIT_OBJECT_DIRECTORY GIT_DIR GIT_WORK_TREE GIT_IMPLICIT_WORK_TREE GIT_GRAFT_FILE
    GIT_INDEX_FILE GIT_NO_REPLACE_OBJECTS GIT_REPLACE_REF_BASE GIT_PREFIX
    GIT_INTERNAL_SUPER_PREFIX GIT_SHALLOW_FILE GIT_COMMON_DIR)

# Runs Git in SOURCE_DIR; sets <out_var> to its output, or <error_var> to what
# went wrong.
function(run_git out_var error_var)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" ${ARGN}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    if(err STREQUAL "")
      set(err "${result}")
    endif()
    set(${error_var} "`git ${ARGV2}` failed: ${err}" PARENT_SCOPE)
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Sets <id_var> and <time_var> to HEAD's full object name and committer time
# (Unix seconds), or <error_var> to why Git could not tell them. Git is used
# only when SOURCE_DIR is the top of its own work tree: a tree unpacked inside
# another repository must not be stamped with that repository's commit.
function(revision_from_git id_var time_var error_var)
  if(NOT GIT_EXECUTABLE)
    set(${error_var} "Git was not found" PARENT_SCOPE)
    return()
  endif()
  foreach(var IN LISTS git_local_env_vars)
    unset(ENV{${var}})
  endforeach()
  file(REAL_PATH "${SOURCE_DIR}" top)
  cmake_path(GET top PARENT_PATH parent)
  set(ENV{GIT_CEILING_DIRECTORIES} "${parent}")

  run_git(out error rev-parse --show-toplevel --verify "HEAD^{commit}")
  if(NOT error)
    string(REPLACE "\n" ";" out "${out}")
    list(GET out 0 git_top)
    list(GET out -1 id)
    if(NOT git_top STREQUAL top)
      set(error "${SOURCE_DIR} is not the top of a Git work tree")
    else()
      run_git(time error log -1 --no-show-signature --format=%ct "${id}")
    endif()
  endif()
  if(error)
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  endif()
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
endfunction()

# Checks a value from outside against its form before it goes anywhere near
# the generated source.
function(check_revision id time origin)
  string(LENGTH "${id}" length)
  if(length LESS 8 OR NOT id MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${origin} gave the commit id '${id}'; "
                        "it must be at least 8 hexadecimal digits.")
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${origin} gave the commit time '${time}'; "
                        "it must be Unix seconds, a non-negative integer.")
  endif()
endfunction()

revision_from_git(id time error)
if(NOT error)
  check_revision("${id}" "${time}" "Git")
  file(CONFIGURE OUTPUT "${REVISION_FILE}"
       CONTENT "set(id \"@id@\")\nset(time \"@time@\")\n" @ONLY)
elseif(EXISTS "${REVISION_FILE}")
  # Keep what an earlier build of this tree stamped: `sudo cmake --install`
  # after building as yourself must not fail because Git distrusts the tree.
  include("${REVISION_FILE}")
  message(WARNING "Keeping the commit stamped by an earlier build (${id}): ${error}")
else()
  message(FATAL_ERROR
          "Cannot tell which commit ${SOURCE_DIR} is built from: ${error}\n"
          "Build from a Git checkout of the package with Git installed.")
endif()

string(SUBSTRING "${id}" 0 8 BUILD_INFO_REVISION_ID)
string(TOLOWER "${BUILD_INFO_REVISION_ID}" BUILD_INFO_REVISION_ID)
# The committer time in UTC, written the same whatever the builder's locale
# and time zone: a day below 10 keeps its leading zero, so always 24 characters.
set(ENV{SOURCE_DATE_EPOCH} "${time}")
string(TIMESTAMP BUILD_INFO_REVISION_DATE "%a %b %d %H:%M:%S %Y" UTC)
set(BUILD_INFO_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
