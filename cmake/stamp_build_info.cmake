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
#         [-D STAMP=<file touched on each run> -D DEPFILE=<its dependencies>]
#         -P stamp_build_info.cmake
#
# With STAMP, the build reruns the script only when one of the files named in
# DEPFILE changes: the Git files that say which commit HEAD is. A build with
# nothing changed so starts no process at all.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/build_info_rules.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source_git.cmake")

set(archive_stamp "${SOURCE_DIR}/build_info/archive-revision")

# The commit comes from the first of these that has it.
if(PACKAGER_ID OR PACKAGER_TIME)
  # 1. The packager's values, checked when they were configured.
  set(id "${PACKAGER_ID}")
  set(time "${PACKAGER_TIME}")
  set(origin "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
else()
  # 2. The stamp that `git archive` fills in. In a checkout it still holds its
  # placeholders and is passed over. Filled in, it wins over Git: a packaging
  # repository made of the unpacked tarball must not stamp its own commit.
  set(archive "$Format:")
  if(EXISTS "${archive_stamp}")
    file(STRINGS "${archive_stamp}" archive)
  endif()
  if(NOT archive MATCHES "[$]Format:")
    list(APPEND archive "" "")
    list(GET archive 0 id)
    list(GET archive 1 time)
    set(origin "${archive_stamp}")
  else()
    # 3. Git, on this tree alone.
    source_git_head(id git_dir common_dir error)
    if(NOT error)
      source_git(time error log -1 --no-show-signature --format=%ct "${id}")
    endif()
    set(origin "Git")
  endif()
endif()

if(NOT error)
  check_revision_id("${id}" "${origin}")
  check_revision_time("${time}" "${origin}")
  file(CONFIGURE OUTPUT "${REVISION_FILE}" CONTENT "set(id \"@id@\")\nset(time \"@time@\")\n" @ONLY)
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

if(STAMP)
  # What moves when HEAD does: HEAD itself, and for a branch the folder that
  # holds (or would hold) its loose ref, which changes whenever a ref in it is
  # written, added or removed, and the packed refs.
  set(watched "")
  if(error)
    # A file that never exists: the next build tries Git again.
    set(watched "${STAMP}.git-failed")
  elseif(git_dir)
    set(watched "${git_dir}/HEAD")
    file(STRINGS "${git_dir}/HEAD" head LIMIT_COUNT 1)
    if(head MATCHES "^ref: (.+)$")
      set(ref_dir "${common_dir}/${CMAKE_MATCH_1}")
      cmake_path(GET ref_dir PARENT_PATH ref_dir)
      while(NOT IS_DIRECTORY "${ref_dir}")
        cmake_path(GET ref_dir PARENT_PATH ref_dir)
      endwhile()
      list(APPEND watched "${ref_dir}")
    endif()
    if(EXISTS "${common_dir}/packed-refs")
      list(APPEND watched "${common_dir}/packed-refs")
    endif()
  endif()
  set(rule "${STAMP}:")
  foreach(path IN LISTS watched)
    string(REGEX REPLACE "([ #\\])" "\\\\1" path "${path}")
    string(REPLACE "$" "$$" path "${path}")
    string(APPEND rule " ${path}")
  endforeach()
  file(WRITE "${DEPFILE}" "${rule}\n")
  file(TOUCH "${STAMP}")
endif()

string(SUBSTRING "${id}" 0 8 BUILD_INFO_REVISION_ID)
string(TOLOWER "${BUILD_INFO_REVISION_ID}" BUILD_INFO_REVISION_ID)
# The committer time in UTC, written the same whatever the builder's locale and
# time zone; the day keeps its leading zero, so the text is always 24 long.
set(ENV{SOURCE_DATE_EPOCH} "${time}")
string(TIMESTAMP BUILD_INFO_REVISION_DATE "%a %b %d %H:%M:%S %Y" UTC)
set(BUILD_INFO_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
