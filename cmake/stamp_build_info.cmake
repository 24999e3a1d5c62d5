# Writes the source of build_info: the package version and the commit that the
# package is built from. It runs once at configure time and again whenever the
# build sees that HEAD may have moved, so that a new commit or a checkout is
# picked up by a plain build. The source is rewritten only when a value
# changed: an unchanged commit compiles and links nothing.
#
#   cmake -D VERSION=<x.y.z> -D SOURCE_DIR=<tree> -D GIT_EXECUTABLE=<git>
#         [-D PACKAGER_ID=<id> -D PACKAGER_TIME=<seconds>]
#         -D TEMPLATE=<build_info.cpp.in> -D OUTPUT=<build_info.cpp>
#         -D REVISION_FILE=<what the last good stamp found>
#         [-D RESOURCE_TEMPLATE=<in> -D RESOURCE_OUTPUT=<out>]
#         [-D STAMP=<file touched on each run> -D DEPFILE=<its dependencies>]
#         -P stamp_build_info.cmake
#
# With RESOURCE_OUTPUT, the same values also go into a second text, made from
# RESOURCE_TEMPLATE: @VERSION_TEXT@, @REVISION_ID@ (8 lower-case hex digits)
# and @REVISION_DATE@ (24 characters) are filled in.
#
# With STAMP, the build reruns the script only when one of the files named in
# DEPFILE changes: the Git files that say which commit HEAD is. A build with
# nothing changed so starts no process at all.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/build_info_rules.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/file_times.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source_git.cmake")

if(STAMP)
  # What changes in Git from this moment on may be missed by this run.
  file_clock(started "${STAMP}.clock")
endif()

# Which commit: the first of these that has it.
set(archive_stamp "${SOURCE_DIR}/build_info/archive-revision")
set(archive "$Format:")
if(EXISTS "${archive_stamp}")
  # Two short lines when filled in; what lies beyond is not read.
  file(READ "${archive_stamp}" archive LIMIT 256)
endif()
set(from_git FALSE)
set(watched "")
if(PACKAGER_ID OR PACKAGER_TIME)
  # 1. The packager's values, checked when they were configured.
  set(id "${PACKAGER_ID}")
  set(time "${PACKAGER_TIME}")
  set(origin "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
elseif(NOT archive MATCHES "[$]Format:")
  # 2. The stamp that `git archive` fills in. In a checkout it still holds its
  # placeholders and is passed over. Filled in, it wins over Git: a packaging
  # repository made of the unpacked tarball must not stamp its own commit.
  string(REGEX MATCH "^([^\r\n]*)\r?\n?([^\r\n]*)" lines "${archive}")
  set(id "${CMAKE_MATCH_1}")
  set(time "${CMAKE_MATCH_2}")
  set(origin "${archive_stamp}")
else()
  # 3. Git, on this tree alone.
  set(from_git TRUE)
  set(origin "Git")
  source_git_head(id git_dir common_dir error no_commit)
  if(no_commit)
    message(FATAL_ERROR "Cannot stamp the build: ${error}.")
  endif()
  if(NOT error)
    source_git_commit_time(time error "${id}")
  endif()
  if(NOT error)
    source_git_watched_files(watched "${git_dir}" "${common_dir}")
    if(NOT watched AND NOT STAMP)
      message(WARNING "Git keeps the refs of ${SOURCE_DIR} in a way that this build does not "
                      "know: every build asks Git for the commit again.")
    endif()
  endif()
endif()

if(NOT error)
  check_revision_id("${id}" "${origin}")
  check_revision_time("${time}" "${origin}")
  file(WRITE "${REVISION_FILE}" "set(id \"${id}\")\nset(time \"${time}\")\n")
elseif(EXISTS "${REVISION_FILE}")
  # Keep what an earlier build of this tree stamped: `sudo cmake --install`
  # after building as yourself must not fail because Git distrusts the tree.
  include("${REVISION_FILE}")
  message(WARNING "Keeping the commit stamped by an earlier build, ${id}: ${error}")
else()
  message(
    FATAL_ERROR
      "Cannot tell which commit ${SOURCE_DIR} is built from: ${error}\n"
      "Build from a Git checkout with Git installed, or from a release tarball "
      "made by `git archive` (it fills in build_info/archive-revision), or give the "
      "commit with -D TOVARO_QUIL_REVISION_ID=<git log -1 --format=%H> and "
      "-D TOVARO_QUIL_REVISION_TIME=<git log -1 --format=%ct>.")
endif()

# write_changed(<path> <text>): writes <text> to <path> unless <path> holds it
# already, through a file beside it that is renamed into place, so that no
# compiler ever reads half of it.
function(write_changed path text)
  set(old_text "")
  if(EXISTS "${path}")
    file(READ "${path}" old_text)
  endif()
  if(NOT text STREQUAL old_text)
    file(WRITE "${path}.tmp" "${text}")
    file(RENAME "${path}.tmp" "${path}")
    # Where times have whole seconds, an object compiled from the old text in
    # this same second would look up to date: touch the text once the clock
    # has moved on. (Should it lie in the future, any object looks older
    # anyway.)
    file_wait_past(newer "${path}" "${path}.clock")
    file(TOUCH "${path}")
  endif()
endfunction()

# Writing the source.
string(SUBSTRING "${id}" 0 8 BUILD_INFO_REVISION_ID)
string(TOLOWER "${BUILD_INFO_REVISION_ID}" BUILD_INFO_REVISION_ID)
# The committer time in UTC, written the same whatever the builder's locale and
# time zone; the day keeps its leading zero, so the text is always 24 long.
set(ENV{SOURCE_DATE_EPOCH} "${time}")
string(TIMESTAMP BUILD_INFO_REVISION_DATE "%a %b %d %H:%M:%S %Y" UTC)
set(BUILD_INFO_VERSION "${VERSION}")
file(READ "${TEMPLATE}" template)
string(CONFIGURE "${template}" source @ONLY)
write_changed("${OUTPUT}" "${source}")
if(RESOURCE_OUTPUT)
  set(VERSION_TEXT "${BUILD_INFO_VERSION}")
  set(REVISION_ID "${BUILD_INFO_REVISION_ID}")
  set(REVISION_DATE "${BUILD_INFO_REVISION_DATE}")
  file(READ "${RESOURCE_TEMPLATE}" template)
  string(CONFIGURE "${template}" resource @ONLY)
  write_changed("${RESOURCE_OUTPUT}" "${resource}")
endif()

# Which files to watch: the build reruns this script when one of them is newer
# than STAMP. Where that test cannot be trusted, the file TRUSTED beside STAMP,
# which DEPFILE always names, is removed, and the next build reruns the script
# in any case. (A file named only now and then would not do: the Makefiles
# keep every file that a depfile ever named.)
if(STAMP)
  set(trusted "${STAMP}.trusted")
  file(TOUCH "${trusted}")
  file(TOUCH "${STAMP}")
  set(rerun FALSE)
  if(error OR (from_git AND NOT watched))
    # Git failed, or its refs are kept in a way that we cannot watch.
    set(rerun TRUE)
  elseif(from_git)
    # Whatever moves HEAD from now on must look newer than STAMP. Where STAMP
    # has whole seconds, it does already.
    file_time(stamped "${STAMP}")
    file_time_is_coarse(coarse "${stamped}")
    if(NOT coarse)
      file_wait_past(newer "${STAMP}" "${STAMP}.clock")
      if(NOT newer)
        set(rerun TRUE)
      endif()
    endif()
    # A ref that changed since this run began may not be the commit read; one
    # on a file system with whole seconds may change again unseen in the
    # second it shows.
    foreach(path IN LISTS watched)
      file_time(changed "${path}")
      file_time_is_coarse(coarse "${changed}")
      if(changed STREQUAL "" OR changed VERSION_GREATER_EQUAL started OR coarse)
        set(rerun TRUE)
      endif()
    endforeach()
  else()
    # The packager's values and the archive stamp change only with the build's
    # own inputs.
    set(watched "")
  endif()
  if(rerun)
    file(REMOVE "${trusted}")
  endif()
  file_write_depfile("${DEPFILE}" "${STAMP}" ${watched} "${trusted}")
endif()
