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
#         [-D RESOURCE_TEMPLATE=<in> -D RESOURCE_OUTPUT=<out>]
#         [-D MARKER=<marker> -D LINK_COUNT=<links> -D OBJECTS=<made from OUTPUT>]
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
include("${CMAKE_CURRENT_LIST_DIR}/stamp_helpers.cmake")
foreach(helper IN LISTS tovaro_quil_stamp_helpers)
  include("${helper}")
endforeach()

# stamp_find_revision(<id_var> <time_var> <from_var> <watched_var> <watchable_var>
#                     <where_var> <kept_var>)
# Which commit: the first of the packager's values, the archive revision and
# Git that has one. Sets the commit's id and committer time, where they came
# from (as messages name it), the files that change when they may have
# changed (one a line), whether those files tell every change, where HEAD was
# as the Git files told it (for the record: see stamp_earlier_revision), and
# whether an earlier stamp's values were kept because Git could not answer.
# A value from outside is checked before it is used.
function(stamp_find_revision id_var time_var from_var watched_var watchable_var where_var
         kept_var)
  set(archive_revision "${SOURCE_DIR}/build_info/archive-revision")
  # The placeholder that `git archive` replaces: in a checkout, or without the
  # file, there is no archive revision.
  set(archive "$Format:")
  if(EXISTS "${archive_revision}")
    file(READ "${archive_revision}" archive LIMIT 256)
  endif()
  # The packager's values and the archive revision change only with the
  # build's own inputs: nothing else to watch.
  set(watched "")
  set(watchable TRUE)
  set(where "")
  set(kept FALSE)
  set(error "")
  if(TOVARO_QUIL_REVISION_ID OR TOVARO_QUIL_REVISION_TIME)
    # The packager's values, checked when they were configured and here
    # again, as every value that goes into the source is.
    set(id "${TOVARO_QUIL_REVISION_ID}")
    set(from "TOVARO_QUIL_REVISION_ID and TOVARO_QUIL_REVISION_TIME")
    tovaro_quil_check_revision(error time "${id}" "${TOVARO_QUIL_REVISION_TIME}" "${from}")
  elseif(NOT archive MATCHES "[$]Format:")
    # Filled in, the archive revision wins over Git: a packaging repository
    # made of the unpacked tarball must not stamp its own commit.
    set(from "build_info/archive-revision")
    tovaro_quil_read_revision("${archive_revision}" "${from}" id time error)
  else()
    set(from "Git")
    set(held "")
    set(status "")
    file(REAL_PATH "${SOURCE_DIR}" real_source)
    if(MARKER AND EXISTS "${RECORD}")
      # In a build, Git is asked only when the files that told where HEAD
      # was at the last stamp say something else now: a Git command that
      # leaves HEAD where it was (`git status`, a branch, a fetch) makes the
      # build stamp, but costs no Git process.
      stamp_recorded_head(held id time watched where git_dir top record_error)
    endif()
    if(held STREQUAL "yes")
      set(status held)
    elseif(held STREQUAL "moved" AND top STREQUAL real_source)
      # HEAD moved, in the repository and the ref store that the last stamp
      # found: Git is asked for its commit alone.
      source_git_commit(status id git_time git_error HEAD)
    endif()
    if(NOT status STREQUAL "held" AND NOT status STREQUAL "ok")
      set(watched "")
      source_git_head(status id top git_dir common_dir store git_error)
      if(status STREQUAL "ok")
        source_git_commit(status id git_time git_error "${id}")
      endif()
      if(status STREQUAL "ok")
        source_git_head_files(watched state "${store}" "${git_dir}" "${common_dir}" "${top}")
        string(CONCAT where "store ${store}\ngit-dir ${git_dir}\ncommon-dir ${common_dir}\n"
                            "work-tree ${top}\n${state}")
      endif()
    endif()
    if(status STREQUAL "held" OR status STREQUAL "ok")
      # A tree that a bigger repository holds names that repository.
      if(NOT top STREQUAL real_source)
        set(from "Git, the repository at ${top}")
      endif()
    endif()
    if(status STREQUAL "held")
      # The commit and the files of the last stamp, as they stand.
    elseif(status STREQUAL "no-commit" OR status STREQUAL "no-date")
      stamp_stop("Cannot stamp the build: ${git_error}.")
    elseif(status STREQUAL "untracked")
      # Git answered that the repository around the tree does not hold it:
      # its commit is not the tree's, and no earlier stamp stands in.
      string(CONCAT text
                    "Cannot stamp the build: ${git_error}.\nBuild from a release tarball made by "
                    "`git archive` (it fills in build_info/archive-revision), or give the commit "
                    "the tree was copied from with -D TOVARO_QUIL_REVISION_ID=<its id> and -D "
                    "TOVARO_QUIL_REVISION_TIME=<its committer time, git log -1 --format=%ct>, or "
                    "commit the tree to that repository.")
      stamp_stop("${text}")
    elseif(status STREQUAL "ok")
      if(watched STREQUAL "")
        set(watchable FALSE)
        set(where "")
        if(NOT MARKER)
          message(WARNING "Git keeps the refs of ${SOURCE_DIR} in a way that this build does "
                          "not know: every build asks Git for the commit again.")
        endif()
      endif()
      tovaro_quil_check_revision(error time "${id}" "${git_time}" "Git, for commit ${id},")
    else()
      stamp_earlier_revision(id time "${git_error}")
      set(from "an earlier build")
      set(watchable FALSE)
      set(kept TRUE)
    endif()
  endif()
  if(error)
    stamp_stop("${error}")
  endif()
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
  set(${from_var} "${from}" PARENT_SCOPE)
  set(${watched_var} "${watched}" PARENT_SCOPE)
  set(${watchable_var} "${watchable}" PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
  set(${kept_var} "${kept}" PARENT_SCOPE)
endfunction()

# stamp_earlier_revision(<id_var> <time_var> <git_error>)
# When Git cannot answer, the commit that an earlier build of this tree
# stamped stands in, with a warning, but only while it is provably still
# HEAD's: while the Git files that told where HEAD was then, read again
# without Git, tell the same. So `sudo make install` after building as
# yourself does not fail because Git distrusts the tree, and never installs
# another commit than HEAD's. Otherwise the build stops and says how to go on.
function(stamp_earlier_revision id_var time_var git_error)
  set(cannot "Cannot tell which commit ${SOURCE_DIR} is built from: ${git_error}")
  if(git_error MATCHES "dubious ownership")
    # The folder to trust is the one Git names: the top of the repository
    # that holds the tree, which for a copy inside a bigger one is not it.
    set(trusted_dir "${SOURCE_DIR}")
    if(git_error MATCHES "safe\\.directory ([^\n]+)")
      string(STRIP "${CMAKE_MATCH_1}" trusted_dir)
      string(REGEX REPLACE "^'(.*)'$" "\\1" trusted_dir "${trusted_dir}")
    endif()
    string(REPLACE "'" "'\\''" quoted_dir "${trusted_dir}")
    string(CONCAT ways_out
                  "Build as the owner of the tree; or, if you trust the tree, run `git config "
                  "--global --add safe.directory '${quoted_dir}'` and build again; or build ")
  elseif(git_error MATCHES "unknown repository extension")
    string(CONCAT ways_out
                  "The Git in use, ${GIT_EXECUTABLE}, is too old for this repository: configure "
                  "with -D GIT_EXECUTABLE=<a newer Git> (the reftable ref store needs Git 2.45 or "
                  "later); or build ")
  else()
    set(ways_out "Build from a Git checkout with Git installed, or ")
  endif()
  string(CONCAT ways_out
                "${ways_out}from a release tarball made by `git archive` (it fills in "
                "build_info/archive-revision), or give the commit with -D "
                "TOVARO_QUIL_REVISION_ID=<git log -1 --format=%H> and -D "
                "TOVARO_QUIL_REVISION_TIME=<git log -1 --format=%ct>.")
  if(NOT EXISTS "${RECORD}")
    stamp_stop("${cannot}\n${ways_out}")
  endif()
  stamp_recorded_head(held id time watched where git_dir top error)
  if(held STREQUAL "none")
    stamp_stop("${cannot}\nNo earlier build can stand in: ${error}\n${ways_out}")
  endif()
  string(SUBSTRING "${id}" 0 8 short_id)
  string(TOLOWER "${short_id}" short_id)
  set(moved "")
  if(held STREQUAL "moved" OR held STREQUAL "changed")
    string(CONCAT moved "HEAD may have moved since: the files in ${git_dir} that tell where it is "
                        "have changed")
  elseif(held STREQUAL "unknown")
    set(moved "that build could not see where HEAD was")
  endif()
  if(moved)
    string(CONCAT text "${cannot}\nThe commit stamped by an earlier build, ${short_id}, cannot "
                       "stand in: ${moved}.\n${ways_out}")
    stamp_stop("${text}")
  endif()
  message(WARNING "Keeping the commit stamped by an earlier build, ${short_id}: ${git_error}")
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
endfunction()

# stamp_recorded_head(<held_var> <id_var> <time_var> <watched_var> <where_var>
#                     <git_dir_var> <top_var> <error_var>)
# Reads the commit of the last stamp from RECORD, and whether HEAD is
# provably still at it: what the Git files that told where HEAD was (kept in
# the record after the revision, see stamp_write_record) say now, read
# without Git, against what they said then. Sets <held_var> to "yes" when
# they say the same; "moved" when only the refs say something else, so that
# HEAD is in the same repository with the same ref store, which the record
# names; "changed" when what leads to them says something else too;
# "unknown" when the record keeps no such files; and "none" when the record
# holds no valid commit (<error_var> then says why). Sets the commit's id and
# time, and, for "yes" and "moved", the files to watch and where HEAD is now,
# as stamp_find_revision does; <git_dir_var> and <top_var> are the Git
# directory and the top of the work tree that the record names.
function(stamp_recorded_head held_var id_var time_var watched_var where_var git_dir_var top_var
         error_var)
  set(${held_var} none PARENT_SCOPE)
  tovaro_quil_read_revision("${RECORD}" "${RECORD}" id time error)
  if(error)
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  endif()
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
  set(${held_var} unknown PARENT_SCOPE)
  file(READ "${RECORD}" record)
  set(where_regex "^[^\n]*\n[^\n]*\n(store ([^\n]*)\ngit-dir ([^\n]*)\ncommon-dir ([^\n]*)\n")
  if(NOT record MATCHES "${where_regex}(work-tree ([^\n]*)\n)?)(.*)$")
    return()
  endif()
  set(head "${CMAKE_MATCH_1}")
  set(store "${CMAKE_MATCH_2}")
  set(git_dir "${CMAKE_MATCH_3}")
  set(common_dir "${CMAKE_MATCH_4}")
  set(top "${CMAKE_MATCH_6}")
  set(state "${CMAKE_MATCH_7}")
  # A record of an earlier version names no work tree: the tree was its own.
  if(top STREQUAL "")
    file(REAL_PATH "${SOURCE_DIR}" top)
  endif()
  set(${git_dir_var} "${git_dir}" PARENT_SCOPE)
  set(${top_var} "${top}" PARENT_SCOPE)
  source_git_head_files(watched now "${store}" "${git_dir}" "${common_dir}" "${top}")
  # The way to the refs ends at the line "refs": a record of an earlier
  # version has none.
  string(FIND "\n${now}" "\nrefs\n" way_end)
  string(FIND "\n${state}" "\nrefs\n" recorded_way_end)
  string(SUBSTRING "${now}" 0 ${way_end} way)
  string(SUBSTRING "${state}" 0 ${recorded_way_end} recorded_way)
  if(watched STREQUAL "" OR way_end EQUAL -1 OR recorded_way_end EQUAL -1
     OR NOT way STREQUAL recorded_way)
    set(${held_var} changed PARENT_SCOPE)
    return()
  endif()
  if(now STREQUAL state)
    set(${held_var} yes PARENT_SCOPE)
  else()
    set(${held_var} moved PARENT_SCOPE)
  endif()
  set(${watched_var} "${watched}" PARENT_SCOPE)
  set(${where_var} "${head}${now}" PARENT_SCOPE)
endfunction()

# stamp_texts(<id> <time> <source_var> <resource_var> <short_id_var> <date_var>)
# Sets <source_var> to TEMPLATE, and <resource_var> to RESOURCE_TEMPLATE (when
# there is one), configured with the three values that build_info hands out,
# named in the templates as its accessors are: @VERSION_TEXT@, @REVISION_ID@
# (the id's first 8 digits, its short id) and @REVISION_DATE@. Sets
# <short_id_var> and <date_var> to the last two, for the log.
function(stamp_texts id time source_var resource_var short_id_var date_var)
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
  set(resource "")
  if(RESOURCE_OUTPUT)
    file(READ "${RESOURCE_TEMPLATE}" template)
    string(CONFIGURE "${template}" resource @ONLY)
  endif()
  set(${source_var} "${source}" PARENT_SCOPE)
  set(${resource_var} "${resource}" PARENT_SCOPE)
  set(${short_id_var} "${REVISION_ID}" PARENT_SCOPE)
  set(${date_var} "${REVISION_DATE}" PARENT_SCOPE)
endfunction()

# stamp_write_source(<source> <resource>): writes the texts into OUTPUT and
# RESOURCE_OUTPUT, each only when it changed.
function(stamp_write_source source resource)
  file_update("${OUTPUT}" "${source}" NEWER DERIVED ${OBJECTS})
  if(RESOURCE_OUTPUT)
    file_update("${RESOURCE_OUTPUT}" "${resource}" NEWER)
  endif()
endfunction()

# stamp_outputs_hold(<hold_var> <source> <resource> <id> <time>)
# Sets <hold_var> to whether OUTPUT and RESOURCE_OUTPUT still hold the texts
# <source> and <resource>, and RECORD the commit <id> of <time>: no other
# build at once has written its own over them since.
function(stamp_outputs_hold hold_var source resource id time)
  set(hold FALSE)
  tovaro_quil_read_revision("${RECORD}" "${RECORD}" recorded_id recorded_time error)
  if(EXISTS "${OUTPUT}" AND recorded_id STREQUAL id AND recorded_time STREQUAL time)
    file(READ "${OUTPUT}" now)
    if("${now}" STREQUAL "${source}")
      set(hold TRUE)
    endif()
  endif()
  if(hold AND RESOURCE_OUTPUT)
    set(hold FALSE)
    if(EXISTS "${RESOURCE_OUTPUT}")
      file(READ "${RESOURCE_OUTPUT}" now)
      if("${now}" STREQUAL "${resource}")
        set(hold TRUE)
      endif()
    endif()
  endif()
  set(${hold_var} ${hold} PARENT_SCOPE)
endfunction()

# stamp_write_record(<id> <time> <started> <watched> <where>)
# Keeps the revision in RECORD, for the release archives and for a later run
# that Git cannot answer. When the run began at <started> after every file
# <watched> was last written, what they said, <where>, follows: while they say
# the same, HEAD has not moved.
function(stamp_write_record id time started watched where)
  stamp_watched_times(times coarse "${started}" "${watched}")
  if(NOT times)
    set(where "")
  endif()
  file_update("${RECORD}" "${id}\n${time}\n${where}")
endfunction()

# stamp_stop(<message>): stops the run with the message, and leaves no
# pending marker of it behind.
function(stamp_stop text)
  if(pending)
    file(REMOVE "${pending}")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

# What happens, in order.
set(pending "")
if(MARKER)
  stamp_marker_begin(pending "${MARKER}")
  file_time(started "${pending}")
else()
  file_clock(started "${RECORD}.clock")
endif()
stamp_find_revision(id time from watched watchable where kept)
stamp_texts("${id}" "${time}" source resource short_id date)
stamp_write_source("${source}" "${resource}")
if(NOT kept)
  stamp_write_record("${id}" "${time}" "${started}" "${watched}" "${where}")
endif()
if(MARKER)
  stamp_marker_finish("${MARKER}" "${pending}" ${LINK_COUNT} ${watchable} "${watched}")
  # Another build at once, which read an older HEAD, may have written its
  # texts over this run's before this run's marker took its place. That run
  # leaves no marker, as HEAD moved while it ran, but it may have removed
  # the marker before this one put its own in place: then the texts that
  # stand are no longer those of the marker, which goes.
  stamp_outputs_hold(hold "${source}" "${resource}" "${id}" "${time}")
  if(NOT hold)
    file(REMOVE "${MARKER}")
  endif()
else()
  message(STATUS "${PACKAGE} ${VERSION}, commit ${short_id} of ${date} (from ${from})")
endif()
