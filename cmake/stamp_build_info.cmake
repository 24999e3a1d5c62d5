# Writes the source of build_info: the package version and the commit that the
# package is built from. It runs once at configure time, where it says what it
# stamped, and again whenever the build sees that HEAD may have moved, so that
# a new commit or a checkout is picked up by a plain build. A file is rewritten
# only when its text changed: an unchanged commit compiles and links nothing.
#
#   cmake -D PACKAGE=<name> -D VERSION=<x.y.z> -D SOURCE_DIR=<tree>
#         -D GIT_EXECUTABLE=<git>
#         [-D TOVARO_QUIL_REVISION_ID=<id> -D TOVARO_QUIL_REVISION_TIME=<seconds>]
#         -D TEMPLATE=<build_info.cpp.in> -D OUTPUT=<build_info.cpp>
#         -D RECORD=<revision.cmake: what the last good stamp found>
#         [-D RESOURCE_TEMPLATE=<in> -D RESOURCE_OUTPUT=<out>]
#         [-D MARKER=<marker> -D DEPFILE=<its depfile> -D OBJECTS=<made from OUTPUT>]
#         -P stamp_build_info.cmake
#
# RESOURCE_TEMPLATE, when given, is configured into RESOURCE_OUTPUT with the
# same values: the Windows version resource names the commit too.
#
# With MARKER, the build reruns the script only when one of the files named in
# DEPFILE changes: the Git files that say which commit HEAD is. A build with
# nothing changed so starts no process at all.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/revision_checks.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/file_update.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/stamp_marker.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source_git.cmake")

# stamp_find_revision(<id_var> <time_var> <from_var> <watched_var> <watchable_var>)
# Which commit: the first of the packager's values, the archive revision and
# Git that has one. Sets the commit's id and committer time, where they came
# from (as messages name it), the files that change when they may have
# changed, and whether those files tell every change. A value from outside is
# checked before it is used.
function(stamp_find_revision id_var time_var from_var watched_var watchable_var)
  set(archive_revision "${SOURCE_DIR}/build_info/archive-revision")
  # The placeholder that `git archive` replaces: in a checkout, or without the
  # file, there is no archive revision.
  set(archive "$Format:")
  if(EXISTS "${archive_revision}")
    # Two short lines when filled in; what lies beyond is not read.
    file(READ "${archive_revision}" archive LIMIT 256)
  endif()
  # The packager's values and the archive revision change only with the
  # build's own inputs: nothing else to watch.
  set(watched "")
  set(watchable TRUE)
  if(TOVARO_QUIL_REVISION_ID OR TOVARO_QUIL_REVISION_TIME)
    # The packager's values, checked when they were configured.
    set(id "${TOVARO_QUIL_REVISION_ID}")
    set(time "${TOVARO_QUIL_REVISION_TIME}")
    set(from "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
  elseif(NOT archive MATCHES "[$]Format:")
    # Filled in, the archive revision wins over Git: a packaging repository
    # made of the unpacked tarball must not stamp its own commit.
    string(REGEX MATCH "^([^\r\n]*)\r?\n?([^\r\n]*)" lines "${archive}")
    set(id "${CMAKE_MATCH_1}")
    set(time "${CMAKE_MATCH_2}")
    set(from "build_info/archive-revision")
  else()
    set(from "Git")
    source_git_head(status id git_dir common_dir error)
    if(status STREQUAL "no-commit")
      message(FATAL_ERROR "Cannot stamp the build: ${error}.")
    elseif(status STREQUAL "ok")
      source_git_commit_time(time error "${id}")
    endif()
    if(NOT error)
      source_git_watched_files(watched "${git_dir}" "${common_dir}")
      if(NOT watched)
        set(watchable FALSE)
        if(NOT MARKER)
          message(WARNING "Git keeps the refs of ${SOURCE_DIR} in a way that this build does "
                          "not know: every build asks Git for the commit again.")
        endif()
      endif()
    else()
      stamp_earlier_revision(id time "${error}")
      set(from "an earlier build")
      set(watchable FALSE)
    endif()
  endif()
  tovaro_quil_check_revision(error "${id}" "${time}" "${from}")
  if(error)
    message(FATAL_ERROR "${error}")
  endif()
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
  set(${from_var} "${from}" PARENT_SCOPE)
  set(${watched_var} "${watched}" PARENT_SCOPE)
  set(${watchable_var} "${watchable}" PARENT_SCOPE)
endfunction()

# stamp_earlier_revision(<id_var> <time_var> <git_error>)
# When Git cannot answer, the commit that an earlier build of this tree
# stamped stands in, with a warning: `sudo cmake --install` after building as
# yourself must not fail because Git distrusts the tree. Without one, the
# build stops and says how to go on.
function(stamp_earlier_revision id_var time_var git_error)
  set(ways_out
      "Build from a Git checkout with Git installed, or from a release tarball made by `git "
      "archive` (it fills in build_info/archive-revision), or give the commit with -D "
      "TOVARO_QUIL_REVISION_ID=<git log -1 --format=%H> and -D "
      "TOVARO_QUIL_REVISION_TIME=<git log -1 --format=%ct>.")
  list(JOIN ways_out "" ways_out)
  if(NOT EXISTS "${RECORD}")
    message(FATAL_ERROR "Cannot tell which commit ${SOURCE_DIR} is built from: ${git_error}\n"
                        "${ways_out}")
  endif()
  include("${RECORD}")
  tovaro_quil_check_revision(error "${tovaro_quil_revision_id}" "${tovaro_quil_revision_time}"
                             "${RECORD}")
  if(error)
    message(FATAL_ERROR "Cannot tell which commit ${SOURCE_DIR} is built from: ${git_error}\n"
                        "No earlier build can stand in: ${error}\n${ways_out}")
  endif()
  string(SUBSTRING "${tovaro_quil_revision_id}" 0 8 short)
  message(WARNING "Keeping the commit stamped by an earlier build, ${short}: ${git_error}")
  set(${id_var} "${tovaro_quil_revision_id}" PARENT_SCOPE)
  set(${time_var} "${tovaro_quil_revision_time}" PARENT_SCOPE)
endfunction()

# stamp_write_source(<id> <time>): configures TEMPLATE into OUTPUT, and
# RESOURCE_TEMPLATE into RESOURCE_OUTPUT, with the three values that
# build_info hands out (@VERSION_TEXT@, @REVISION_ID@, @REVISION_DATE@), and
# keeps the revision in RECORD. Sets REVISION_ID and REVISION_DATE in the
# caller's scope.
function(stamp_write_source id time)
  set(VERSION_TEXT "${VERSION}")
  string(SUBSTRING "${id}" 0 8 REVISION_ID)
  string(TOLOWER "${REVISION_ID}" REVISION_ID)
  # The committer time in UTC, written the same whatever the builder's locale
  # and time zone; the day keeps its leading zero, so the text is always 24
  # long. string(TIMESTAMP) formats the time in SOURCE_DATE_EPOCH when that is
  # set, which is how it formats a given time rather than the current one.
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${time}")
  string(TIMESTAMP REVISION_DATE "%a %b %d %H:%M:%S %Y" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # an empty value unsets it
  file(READ "${TEMPLATE}" template)
  string(CONFIGURE "${template}" source @ONLY)
  file_update("${OUTPUT}" "${source}" NEWER DERIVED ${OBJECTS})
  if(RESOURCE_OUTPUT)
    file(READ "${RESOURCE_TEMPLATE}" template)
    string(CONFIGURE "${template}" resource @ONLY)
    file_update("${RESOURCE_OUTPUT}" "${resource}" NEWER)
  endif()
  file_update("${RECORD}"
              "set(tovaro_quil_revision_id \"${id}\")\nset(tovaro_quil_revision_time \"${time}\")\n")
  set(REVISION_ID "${REVISION_ID}" PARENT_SCOPE)
  set(REVISION_DATE "${REVISION_DATE}" PARENT_SCOPE)
endfunction()

# What happens, in order.
if(MARKER)
  stamp_marker_begin(pending "${MARKER}")
endif()
stamp_find_revision(id time from watched watchable)
stamp_write_source("${id}" "${time}")
if(MARKER)
  stamp_marker_finish("${MARKER}" "${pending}" "${DEPFILE}" ${watchable} ${watched})
else()
  message(STATUS "${PACKAGE} ${VERSION}, commit ${REVISION_ID} of ${REVISION_DATE} (from ${from})")
endif()
