# Writes the source of build_info: the package version and the commit that the
# package is built from. It runs once at configure time, where it says what it
# stamped, and again whenever the build sees that HEAD may have moved, so that
# a new commit or a checkout is picked up by a plain build. A file is rewritten
# only when its text changed: an unchanged commit compiles and links nothing.
#
#   cmake -D PACKAGE=<name> -D VERSION=<x.y.z> -D SOURCE_DIR=<tree>
#         -D GIT_EXECUTABLE=<git>
#         [-D TOVARO_QUIL_REVISION_ID=<id> -D TOVARO_QUIL_REVISION_TIME=<seconds>]
#         -D TEMPLATE=<stamped_values.cpp.in> -D OUTPUT=<stamped_values.cpp>
#         -D RECORD=<build_info.revision: what the last good stamp found>
#         -D LINK_COUNT=<how many Git files a build can watch>
#         [-D RESOURCE_TEMPLATE=<in> -D RESOURCE_OUTPUT=<out>]
#         [-D MARKER=<marker> -D OBJECTS=<made from OUTPUT>]
#         -P stamp_build_info.cmake
#
# RESOURCE_TEMPLATE, when given, is configured into RESOURCE_OUTPUT with the
# same values: the Windows version resource names the commit too.
#
# With MARKER, the build reruns the script only when one of its inputs
# changes: the Git files that say which commit HEAD is, seen through the
# LINK_COUNT links in <marker>.watched/ that the script points at them, and
# the script's own files. A build with nothing changed so runs no stamp.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/stamp_files.cmake")
foreach(helper IN LISTS tovaro_quil_stamp_helpers)
  include("${helper}")
endforeach()

# stamp_find_revision(<prefix> <source_dir> <git> <record> <in_build>
#                     <packager_id> <packager_time>)
# Which commit <source_dir> is built from: the first of the packager's values
# (<packager_id> and <packager_time>), the archive revision and Git that has
# one. <in_build> is true when the build runs the stamp: then Git is asked
# only when the files that told where HEAD was at the last stamp, kept in the
# revision record <record>, say something else now. Git is asked as
# source_git.cmake does, with the Git <git>. A value from outside is checked
# before it is used. Sets
#   <prefix>_id, <prefix>_time  the commit's id and committer time
#   <prefix>_from       where they came from, as messages name it
#   <prefix>_watched    the files that change when they may have changed, one
#                       a line (not a CMake list: a branch's folder may hold a
#                       semicolon)
#   <prefix>_watchable  whether those files tell every change
#   <prefix>_where      the record's lines after the revision, for
#                       stamp_record_write
#   <prefix>_kept       whether an earlier stamp's values stand in, Git having
#                       failed: the record stays as it is
#   <prefix>_error      why the build cannot be stamped; the rest is then void
function(stamp_find_revision prefix source_dir git record in_build packager_id packager_time)
  set(names id time from watched watchable where kept error)
  list(TRANSFORM names PREPEND "${prefix}_" OUTPUT_VARIABLE results)
  # The packager's values and the archive revision change only with the
  # build's own inputs: nothing else to watch.
  set(watched "")
  set(watchable TRUE)
  set(where "")
  set(kept FALSE)
  set(error "")
  set(archive_revision "${source_dir}/build_info/archive-revision")
  # The placeholder that `git archive` replaces: in a checkout, or without the
  # file, there is no archive revision.
  set(archive "$Format:")
  if(EXISTS "${archive_revision}")
    file(READ "${archive_revision}" archive LIMIT 256)
  endif()
  if(NOT packager_id STREQUAL "" OR NOT packager_time STREQUAL "")
    # The packager's values, checked when they were configured and here
    # again, as every value that goes into the source is.
    set(id "${packager_id}")
    set(from "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
    tovaro_quil_check_revision(error time "${id}" "${packager_time}" "${from}")
  elseif(NOT archive MATCHES "[$]Format:")
    # Filled in, the archive revision wins over Git: a packaging repository
    # made of the unpacked tarball must not stamp its own commit.
    set(from "build_info/archive-revision")
    tovaro_quil_read_revision("${archive_revision}" "${from}" id time error)
  else()
    file(REAL_PATH "${source_dir}" real_source)
    _stamp_head_commit(head "${source_dir}" "${real_source}" "${git}" "${record}" "${in_build}")
    set(from "Git")
    if(head_status STREQUAL "held" OR head_status STREQUAL "ok")
      # A tree that a bigger repository holds names that repository.
      if(NOT head_top STREQUAL real_source)
        set(from "Git, the repository at ${head_top}")
      endif()
    endif()
    set(id "${head_id}")
    set(time "${head_time}")
    set(watched "${head_watched}")
    set(where "${head_where}")
    if(head_status STREQUAL "held")
      # The commit and the files of the last stamp, as they stand.
    elseif(head_status STREQUAL "no-commit" OR head_status STREQUAL "no-date")
      set(error "Cannot stamp the build: ${head_error}.")
    elseif(head_status STREQUAL "untracked")
      # Git answered that the repository around the tree does not hold it:
      # its commit is not the tree's, and no earlier stamp stands in.
      include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/stamp_earlier_revision.cmake")
      stamp_ways_out(ways_out "Build " TRUE)
      set(error "Cannot stamp the build: ${head_error}.\n${ways_out}")
    elseif(head_status STREQUAL "ok")
      if(watched STREQUAL "")
        set(watchable FALSE)
        set(where "")
      endif()
      tovaro_quil_check_revision(error time "${id}" "${time}" "Git, for commit ${id},")
    else()
      include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/stamp_earlier_revision.cmake")
      stamp_earlier_revision(earlier "${record}" "${source_dir}" "${git}" "${head_error}")
      set(id "${earlier_id}")
      set(time "${earlier_time}")
      set(error "${earlier_error}")
      set(from "an earlier build")
      set(watchable FALSE)
      set(kept TRUE)
    endif()
  endif()
  foreach(name IN LISTS names)
    set(${prefix}_${name} "${${name}}")
  endforeach()
  return(PROPAGATE ${results})
endfunction()

# _stamp_head_commit(<prefix> <source_dir> <real_source> <git> <record> <in_build>)
# HEAD's commit of the tree <source_dir>, whose path as the system resolves it
# is <real_source>, as the Git <git> tells it, at the least cost that stays
# right. In a
# build (<in_build>), the record's files are read first: while they say what
# they said, or the refs still name the recorded commit, HEAD is at that
# commit and no Git is asked; when only the refs moved in a tree that is its
# repository's top, one `git log` tells the commit. Else Git is asked where
# the repository is (and, for a tree inside a bigger one, whether HEAD holds
# it), then for the commit. Sets
#   <prefix>_status   "held" (the recorded commit stands), "ok", or a failing
#                     status of source_git_head or source_git_commit
#   <prefix>_id, <prefix>_time, <prefix>_top, <prefix>_error
#                     the commit, its time, the top of the work tree, and for
#                     a failing status what went wrong
#   <prefix>_watched, <prefix>_where
#                     as for stamp_find_revision
function(_stamp_head_commit prefix source_dir real_source git record in_build)
  set(results status id time top watched where error)
  list(TRANSFORM results PREPEND "${prefix}_")
  foreach(result IN LISTS results)
    set(${result} "")
  endforeach()
  set(held "")
  if(in_build AND EXISTS "${record}")
    # A Git command that leaves HEAD where it was (`git status`, a branch, a
    # fetch, `git gc`, a new branch checked out) makes the build stamp, but
    # costs no Git process.
    stamp_recorded_head(recorded "${record}" "${source_dir}")
    set(held "${recorded_held}")
    foreach(result IN ITEMS id time top watched where)
      set(${prefix}_${result} "${recorded_${result}}")
    endforeach()
  endif()
  if(held STREQUAL "yes")
    set(${prefix}_status held)
    return(PROPAGATE ${results})
  elseif(held STREQUAL "same")
    # The refs changed but name the recorded commit: Git would answer it
    # again. The record takes what they say now.
    set(${prefix}_status ok)
    return(PROPAGATE ${results})
  endif()
  include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/source_git.cmake")
  if(held STREQUAL "moved" AND recorded_top STREQUAL real_source)
    # HEAD moved, in the repository and the ref store that the last stamp
    # found: Git is asked for its commit alone.
    source_git_commit(${prefix}_status ${prefix}_id ${prefix}_time ${prefix}_error
                      "${source_dir}" "${git}" HEAD)
    if(${prefix}_status STREQUAL "ok")
      return(PROPAGATE ${results})
    endif()
  endif()
  set(${prefix}_watched "")
  set(${prefix}_where "")
  include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/source_git_head.cmake")
  source_git_head(${prefix}_status ${prefix}_id ${prefix}_top head_git_dir head_common_dir
                  head_store ${prefix}_error "${source_dir}" "${git}")
  if(${prefix}_status STREQUAL "ok")
    source_git_commit(${prefix}_status ${prefix}_id ${prefix}_time ${prefix}_error
                      "${source_dir}" "${git}" "${${prefix}_id}")
  endif()
  if(${prefix}_status STREQUAL "ok")
    head_files_read(${prefix}_watched way refs "${source_dir}" "${head_store}" "${head_git_dir}"
                    "${head_common_dir}" "${${prefix}_top}")
    stamp_record_where(${prefix}_where "${head_store}" "${head_git_dir}" "${head_common_dir}"
                       "${${prefix}_top}" "${way}" "${refs}")
  endif()
  return(PROPAGATE ${results})
endfunction()

# stamp_texts(<prefix> <version> <id> <time> <template> <resource_template>)
# Sets <prefix>_source to <template>, and <prefix>_resource to
# <resource_template> (when there is one), configured with the three values
# that build_info hands out, named in the templates as its accessors are:
# @VERSION_TEXT@ (<version>), @REVISION_ID@ (the short id of the commit
# <id>) and @REVISION_DATE@ (its committer time <time>). Sets
# <prefix>_short_id and <prefix>_date to the last two, for the log.
function(stamp_texts prefix version id time template resource_template)
  set(VERSION_TEXT "${version}")
  tovaro_quil_short_id(REVISION_ID "${id}")
  # The committer time in UTC, written the same whatever the builder's locale
  # and time zone; the day keeps its leading zero, so the text is always 24
  # long. string(TIMESTAMP) writes the time of SOURCE_DATE_EPOCH when that is
  # set, as a builder such as dpkg does: it is given the commit's time for
  # the call, and the builder's value is put back after.
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${time}")
  string(TIMESTAMP REVISION_DATE "%a %b %d %H:%M:%S %Y" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # an empty value unsets it
  file(READ "${template}" text)
  string(CONFIGURE "${text}" ${prefix}_source @ONLY)
  set(${prefix}_resource "")
  if(resource_template)
    file(READ "${resource_template}" text)
    string(CONFIGURE "${text}" ${prefix}_resource @ONLY)
  endif()
  set(${prefix}_short_id "${REVISION_ID}")
  set(${prefix}_date "${REVISION_DATE}")
  return(PROPAGATE ${prefix}_source ${prefix}_resource ${prefix}_short_id ${prefix}_date)
endfunction()

# stamp_outputs_hold(<hold_var> <output> <source> <resource_output> <resource>)
# Sets <hold_var> to whether <output> and <resource_output> (when there is
# one) still hold the texts <source> and <resource>: no other build at once
# has written its own over them since.
function(stamp_outputs_hold hold_var output source resource_output resource)
  _stamp_file_holds(${hold_var} "${output}" "${source}")
  if(${hold_var} AND resource_output)
    _stamp_file_holds(${hold_var} "${resource_output}" "${resource}")
  endif()
  return(PROPAGATE ${hold_var})
endfunction()

# _stamp_file_holds(<holds_var> <file> <text>): whether <file> exists and
# holds <text>.
function(_stamp_file_holds holds_var file text)
  set(${holds_var} FALSE)
  if(EXISTS "${file}")
    file(READ "${file}" now)
    if("${now}" STREQUAL "${text}")
      set(${holds_var} TRUE)
    endif()
  endif()
  return(PROPAGATE ${holds_var})
endfunction()

# stamp_every_build(<reason_var> <source_dir> <link_count> <watched> <watchable> <kept>
#                   <unvouched>)
# Sets <reason_var> to why every build of the tree <source_dir> stamps again,
# and what avoids that, when the user can: more files <watched> (one a line)
# than the build has links for (<link_count>), refs that are not <watchable>
# though Git answered (not <kept>), or whole-second times on both sides of the
# marker, as <unvouched> says (from stamp_marker_finish; empty when
# configuring, which makes no marker). Else it is empty.
function(stamp_every_build reason_var source_dir link_count watched watchable kept unvouched)
  set(${reason_var} "")
  if(NOT watchable AND NOT kept)
    string(CONCAT ${reason_var}
                  "Git keeps the refs of ${source_dir} in a way that this build does not know: "
                  "every build asks Git for the commit again. `git pack-refs --all` rewrites the "
                  "branches, and `git symbolic-ref HEAD refs/heads/<branch>` HEAD, as Git "
                  "writes them, which this build knows.")
  elseif(unvouched STREQUAL "whole seconds")
    string(CONCAT ${reason_var}
                  "This build tree and the Git files that tell where HEAD of ${source_dir} is "
                  "both have whole-second times: every build stamps again. A build tree on a "
                  "file system that keeps fractions of a second avoids that.")
  elseif(unvouched STREQUAL "unlinked" OR unvouched STREQUAL "")
    string(REGEX MATCHALL "\n" lines "${watched}")
    list(LENGTH lines watched_count)
    if(watched_count GREATER link_count)
      string(CONCAT ${reason_var}
                    "${watched_count} Git files tell where HEAD of ${source_dir} is, more than "
                    "the ${link_count} that a build can watch: every build stamps again. A "
                    "shorter way from the tree to its Git directory (fewer folders or symbolic "
                    "links on it) avoids that.")
    endif()
  endif()
  return(PROPAGATE ${reason_var})
endfunction()

# stamp_stop(<pending> <message>): stops the run with the message, and leaves
# no pending marker <pending> of it behind.
function(stamp_stop pending text)
  if(pending)
    file(REMOVE "${pending}")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

# What happens, in order.
set(pending "")
set(explain FALSE)
if(MARKER)
  stamp_marker_begin(pending "${MARKER}")
  file_time(started "${pending}")
  if("$ENV{TOVARO_QUIL_STAMP_EXPLAIN}")
    set(explain TRUE)
    include("${CMAKE_CURRENT_LIST_DIR}/stamp_explain.cmake")
    stamp_explain_begin(last_id "${MARKER}" "${RECORD}" "${SOURCE_DIR}" ${LINK_COUNT})
  endif()
else()
  file_clock(started "${RECORD}.clock")
endif()
stamp_find_revision(found "${SOURCE_DIR}" "${GIT_EXECUTABLE}" "${RECORD}" "${MARKER}"
                    "${TOVARO_QUIL_REVISION_ID}" "${TOVARO_QUIL_REVISION_TIME}")
if(found_error)
  if(explain)
    stamp_explain_git()
  endif()
  stamp_stop("${pending}" "${found_error}")
endif()
stamp_texts(text "${VERSION}" "${found_id}" "${found_time}" "${TEMPLATE}" "${RESOURCE_TEMPLATE}")
file_update("${OUTPUT}" "${text_source}" NEWER DERIVED ${OBJECTS})
if(RESOURCE_OUTPUT)
  file_update("${RESOURCE_OUTPUT}" "${text_resource}" NEWER)
endif()
if(NOT found_kept)
  # The revision is kept for the release archives and for the next stamp;
  # where HEAD was, only when each watched file was last written before the
  # run began, so that what the run read of them stands.
  file_written_before(settled coarse "${started}" "${found_watched}")
  if(NOT settled)
    set(found_where "")
  endif()
  stamp_record_write("${RECORD}" "${found_id}" "${found_time}" "${found_where}")
endif()
if(MARKER)
  stamp_marker_finish(unvouched "${MARKER}" "${pending}" ${LINK_COUNT} ${found_watchable}
                      "${found_watched}")
  # Another build at once, which read an older HEAD, may have written its
  # texts over this run's before this run's marker took its place. That run
  # leaves no marker, as HEAD moved while it ran, but it may have removed
  # the marker before this one put its own in place: then the texts that
  # stand are no longer those of the marker, which goes.
  stamp_record_holds(hold "${RECORD}" "${found_id}" "${found_time}")
  if(hold)
    stamp_outputs_hold(hold "${OUTPUT}" "${text_source}" "${RESOURCE_OUTPUT}" "${text_resource}")
  endif()
  if(NOT hold)
    file(REMOVE "${MARKER}")
  endif()
  if(explain)
    stamp_explain_end("${last_id}" "${found_id}" "${found_from}" ${found_kept} "${unvouched}")
  endif()
  # A run that leaves no marker makes the next build stamp again: a reason
  # that holds for every build is said in each, in one line.
  if(NOT unvouched STREQUAL "")
    stamp_every_build(every_build "${SOURCE_DIR}" ${LINK_COUNT} "${found_watched}"
                      ${found_watchable} ${found_kept} "${unvouched}")
    if(every_build)
      message(STATUS "${every_build}")
    endif()
  endif()
else()
  message(STATUS "${PACKAGE} ${VERSION}, commit ${text_short_id} of ${text_date} "
                 "(from ${found_from})")
  stamp_every_build(every_build "${SOURCE_DIR}" ${LINK_COUNT} "${found_watched}"
                    ${found_watchable} ${found_kept} "")
  if(every_build)
    message(WARNING "${every_build}")
  endif()
endif()
