# Runs Git on the project's own tree, SOURCE_DIR: its own repository, or, for a
# tree with no .git of its own, the repository around it that holds its files
# (a copy committed there, a `git subtree`). Included by the scripts that the
# build runs with `cmake -P`.
include("${CMAKE_CURRENT_LIST_DIR}/file_times.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/revision.cmake")

# A caller such as a Git hook may have set these to point Git at another
# repository (the list is what `git rev-parse --local-env-vars` prints). The
# search for a repository stops at SOURCE_DIR itself when it has a .git of its
# own; without one it goes up to the repository around it, which
# source_git_head then asks whether it holds the tree. Replace refs are
# ignored (source_git also says so on Git's command line, which older Gits
# need when the configuration turns them on): the commit is read as it is
# stored. A path given to Git is a path, never a pattern. Git's trace output,
# which a user's environment or configuration may send to standard output, is
# off, and Git speaks English, so that what it says is read as it means.
function(_source_git_isolate)
  foreach(
    var IN
    ITEMS GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT
          GIT_OBJECT_DIRECTORY GIT_DIR GIT_WORK_TREE GIT_IMPLICIT_WORK_TREE GIT_GRAFT_FILE
          GIT_INDEX_FILE GIT_REPLACE_REF_BASE GIT_PREFIX GIT_INTERNAL_SUPER_PREFIX
          GIT_SHALLOW_FILE GIT_COMMON_DIR LANGUAGE GIT_GLOB_PATHSPECS GIT_NOGLOB_PATHSPECS
          GIT_ICASE_PATHSPECS GIT_CEILING_DIRECTORIES)
    unset(ENV{${var}})
  endforeach()
  foreach(
    var IN
    ITEMS GIT_TRACE GIT_TRACE_PACK_ACCESS GIT_TRACE_PACKET GIT_TRACE_PACKFILE
          GIT_TRACE_PERFORMANCE GIT_TRACE_SETUP GIT_TRACE_SHALLOW GIT_TRACE_CURL GIT_TRACE_REFS
          GIT_TRACE_FSMONITOR GIT_TRACE2 GIT_TRACE2_EVENT GIT_TRACE2_PERF)
    set(ENV{${var}} 0)
  endforeach()
  set(ENV{GIT_NO_REPLACE_OBJECTS} 1)
  set(ENV{GIT_PAGER} cat)
  set(ENV{LC_ALL} C)
  set(ENV{GIT_LITERAL_PATHSPECS} 1)
  _source_git_has_own(own)
  if(own)
    file(REAL_PATH "${SOURCE_DIR}" top)
    cmake_path(GET top PARENT_PATH parent)
    set(ENV{GIT_CEILING_DIRECTORIES} "${parent}")
  endif()
endfunction()

# _source_git_has_own(<own_var>): whether SOURCE_DIR has a .git of its own, a
# folder, a file or a link (one that leads nowhere too): then Git is asked
# about that repository alone.
function(_source_git_has_own own_var)
  if(EXISTS "${SOURCE_DIR}/.git" OR IS_SYMLINK "${SOURCE_DIR}/.git")
    set(${own_var} TRUE PARENT_SCOPE)
  else()
    set(${own_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# source_git(<out_var> <error_var> <git arguments>...)
# Sets <out_var> to Git's output; on failure sets <error_var> to what went wrong.
function(source_git out_var error_var)
  if(NOT GIT_EXECUTABLE)
    set(${error_var} "Git was not found" PARENT_SCOPE)
    return()
  endif()
  _source_git_isolate()
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -c core.useReplaceRefs=false ${ARGN}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    if(err STREQUAL "")
      set(err "${result}")
    endif()
    # Name the command that failed, past any `-c <setting>`.
    set(command "${ARGN}")
    while(command MATCHES "^-c;[^;]*;(.*)$")
      set(command "${CMAKE_MATCH_1}")
    endwhile()
    list(GET command 0 command)
    set(${error_var} "`git ${command}` failed: ${err}" PARENT_SCOPE)
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# source_git_head(<status_var> <id_var> <top_var> <git_dir_var> <common_dir_var>
#                 <store_var> <error_var>)
# Sets <status_var> to "ok" and <id_var> to the full object name of HEAD's
# commit, <top_var> to the top of the work tree whose HEAD that is, the next
# two to the repository's own and common Git directories (different in a
# linked worktree), and <store_var> to its ref store as Git decides it,
# "files" or "reftable" (or another that a later Git knows). A tree with a
# .git of its own must be the top of its work tree: <top_var> is then
# SOURCE_DIR as the system resolves it. A tree without one is taken for a
# part of the repository around it, whose top <top_var> is, only when that
# repository's HEAD holds the tree's files: a tree unpacked inside some other
# repository must never be taken for that repository's commit, and the
# status is then "untracked". The status is "no-commit" when Git answered
# that HEAD names no commit, so that no earlier stamp can stand in, and
# "failed" when Git could not answer; <error_var> then says why. Git's answer
# is read line by line, never as a CMake list: a path or a branch name may
# hold a semicolon.
function(source_git_head status_var id_var top_var git_dir_var common_dir_var store_var
         error_var)
  set(${status_var} failed PARENT_SCOPE)
  # --verify comes last: with no commit, the directories are still printed.
  # A Git older than 2.45, which knows only the files store, prints
  # --show-ref-format back as it is.
  source_git(out error rev-parse --show-toplevel --show-prefix --absolute-git-dir
             --git-common-dir --show-ref-format --verify -q "HEAD^{commit}")
  if(NOT out MATCHES "^([^\n]*)\n([^\n]*)\n([^\n]*)\n([^\n]*)\n([^\n]*)(\n([0-9a-f]+))?$")
    if(NOT error)
      tovaro_quil_quoted(out "${out}")
      string(CONCAT error "`git rev-parse` gave ${out}, which is not a path, a prefix, two more "
                          "paths, a ref store and a commit")
    endif()
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  endif()
  set(git_top "${CMAKE_MATCH_1}")
  set(prefix "${CMAKE_MATCH_2}")
  set(git_dir "${CMAKE_MATCH_3}")
  set(common_dir "${CMAKE_MATCH_4}")
  set(store "${CMAKE_MATCH_5}")
  set(id "${CMAKE_MATCH_7}")
  if(store STREQUAL "--show-ref-format")
    set(store files)
  endif()
  file(REAL_PATH "${SOURCE_DIR}" top)
  _source_git_has_own(own)
  if(own AND NOT git_top STREQUAL top)
    set(${error_var} "${SOURCE_DIR} is not the top of its own Git work tree" PARENT_SCOPE)
    return()
  elseif(NOT own)
    # Git's own answer for where the tree lies in that work tree must lead
    # back to the tree.
    if(NOT "${git_top}/${prefix}" STREQUAL "${top}/")
      string(CONCAT error "Git takes ${SOURCE_DIR} for ${git_top}/${prefix}, inside the work "
                          "tree of the Git repository at ${git_top}")
      set(${error_var} "${error}" PARENT_SCOPE)
      return()
    endif()
    _source_git_holds(status error "${git_top}" "${prefix}" "${id}")
    if(NOT status STREQUAL "ok")
      set(${status_var} ${status} PARENT_SCOPE)
      set(${error_var} "${error}" PARENT_SCOPE)
      return()
    endif()
  endif()
  if(error)
    # Git answered, and HEAD names no commit: on a branch with no commit yet
    # (a fresh repository, an orphan branch), or in a damaged repository.
    source_git(branch detached symbolic-ref -q HEAD)
    string(REPLACE ";" "\\;" branch "${branch}")
    source_git(ignored unborn show-ref --verify -q "${branch}")
    if(NOT detached AND unborn)
      set(${error_var} "HEAD has no commit yet in ${SOURCE_DIR}: commit first" PARENT_SCOPE)
    else()
      set(${error_var} "HEAD of ${SOURCE_DIR} names no commit that Git can read" PARENT_SCOPE)
    endif()
    set(${status_var} no-commit PARENT_SCOPE)
    return()
  endif()
  # Relative, the common directory is so from where Git ran: the tree.
  cmake_path(ABSOLUTE_PATH common_dir BASE_DIRECTORY "${top}" NORMALIZE)
  set(${status_var} ok PARENT_SCOPE)
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${top_var} "${git_top}" PARENT_SCOPE)
  set(${git_dir_var} "${git_dir}" PARENT_SCOPE)
  set(${common_dir_var} "${common_dir}" PARENT_SCOPE)
  set(${store_var} "${store}" PARENT_SCOPE)
endfunction()

# _source_git_holds(<status_var> <error_var> <git_top> <prefix> <id>)
# Whether commit <id> of the repository at <git_top>, HEAD's, holds the tree
# at <prefix> (as `git rev-parse --show-prefix` gives it, with its slash):
# the tree's CMakeLists.txt as a file, which `git ls-tree` lists, not merely
# in the index. Sets <status_var> to "ok" when it does, to "untracked", with
# <error_var> saying so, when it does not or HEAD names no commit, and to
# "failed" when Git could not answer.
function(_source_git_holds status_var error_var git_top prefix id)
  set(${status_var} untracked PARENT_SCOPE)
  set(not_part "${SOURCE_DIR} lies inside the Git repository at ${git_top} but is not part of it")
  if(id STREQUAL "")
    set(${error_var} "${not_part}: HEAD there names no commit" PARENT_SCOPE)
    return()
  endif()
  source_git(entry error ls-tree --full-tree "${id}" -- "${prefix}CMakeLists.txt")
  if(error)
    set(${status_var} failed PARENT_SCOPE)
    set(${error_var} "${error}" PARENT_SCOPE)
  elseif(entry MATCHES "^1[0-9]+ blob ")
    set(${status_var} ok PARENT_SCOPE)
  else()
    string(SUBSTRING "${id}" 0 8 short_id)
    string(CONCAT error "${not_part}: HEAD's commit there, ${short_id}, holds no "
                        "${prefix}CMakeLists.txt")
    set(${error_var} "${error}" PARENT_SCOPE)
  endif()
endfunction()

# source_git_commit(<status_var> <id_var> <time_var> <error_var> <revision>)
# Sets <status_var> to "ok", <id_var> to the full object name of the commit
# that <revision> names (HEAD, or an object name) and <time_var> to its
# committer time as Git gives it to `git log -1 --format=%ct` (and `git
# archive` to the release tarball): Unix seconds, from the commit object as
# stored. No log setting of the user's or the repository's changes it. The
# status is "no-date" when Git gives the commit no time (a committer line that
# Git cannot read), and "failed" when Git could not answer; <error_var> then
# says why.
function(source_git_commit status_var id_var time_var error_var revision)
  set(${status_var} failed PARENT_SCOPE)
  source_git(out error log -1 --no-show-signature --encoding=UTF-8 --format=%H%n%ct
             "${revision}" --)
  if(error)
    set(${error_var} "${error}" PARENT_SCOPE)
  elseif(NOT out MATCHES "^([0-9a-f]+)(\n([^\n]*))?$")
    tovaro_quil_quoted(out "${out}")
    set(${error_var} "`git log` gave ${out}, which is not a commit and its time" PARENT_SCOPE)
  elseif("${CMAKE_MATCH_3}" STREQUAL "")
    string(CONCAT error "Git gives no committer time for commit ${CMAKE_MATCH_1}: `git log -1 "
                        "--format=%ct` prints nothing for it, as its committer line is not one "
                        "that Git reads")
    set(${status_var} no-date PARENT_SCOPE)
    set(${error_var} "${error}" PARENT_SCOPE)
  else()
    set(${status_var} ok PARENT_SCOPE)
    set(${id_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${time_var} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  endif()
endfunction()

# source_git_head_files(<files_var> <state_var> <store> <git_dir> <common_dir> <top>)
# Reads, without Git, the files of the ref store <store> that tell where HEAD
# is, and what leads from the tree to its Git directory through <top>, the
# top of the work tree that source_git_head found: a .git file, the folder of
# each symbolic link on the way, for a tree inside the work tree each folder
# from the tree up to the top, and the repository's configuration.
# Sets <files_var> to the files whose times change whenever HEAD may have
# moved to another commit, one a line (not a CMake list: a branch's folder may
# hold a semicolon), and <state_var> to a text that changes whenever HEAD may
# have moved: what each of them says, the way to the refs first, then a line
# "refs", then the refs. While the way says the same, the Git directory and
# the ref store are those that Git gave. Both are empty when the store, or
# the layout of its refs, is not one this script knows; then every build must
# ask Git again.
function(source_git_head_files files_var state_var store git_dir common_dir top)
  set(${files_var} "" PARENT_SCOPE)
  set(${state_var} "" PARENT_SCOPE)
  if("${git_dir}${common_dir}" MATCHES "\n")
    return()
  endif()
  if(store STREQUAL "files")
    _source_git_loose_refs(files state "${git_dir}" "${common_dir}")
  elseif(store STREQUAL "reftable")
    # Every ref update rewrites the list of tables: the common one for the
    # branches, a linked worktree's own for its HEAD.
    set(files "${common_dir}/reftable/tables.list\n")
    if(NOT git_dir STREQUAL common_dir)
      string(APPEND files "${git_dir}/reftable/tables.list\n")
    endif()
    _source_git_times(state "${files}")
  else()
    return()
  endif()
  if(files STREQUAL "")
    return()
  endif()
  # What leads from SOURCE_DIR to the Git directory and to each of those
  # files: a .git file (of a linked worktree or a submodule) names the Git
  # directory, and rewritten may name another; a symbolic link on the way (a
  # `current` link to the tree, a .git that is a link, a link in the path
  # that a .git file names) that is pointed elsewhere changes the folder
  # that holds it, whatever the age of the files that it then leads to. In a
  # tree inside the work tree, that .git is the top's, and a .git made in a
  # folder between them would be found first: each of those folders changes
  # when one is.
  set(way "")
  set(paths "${SOURCE_DIR}/.git\n")
  set(dot_git "${SOURCE_DIR}/.git")
  file(REAL_PATH "${SOURCE_DIR}" folder)
  if(NOT top STREQUAL folder)
    set(dot_git "${top}/.git")
    string(APPEND paths "${dot_git}\n")
    string(LENGTH "${top}/" length)
    string(SUBSTRING "${folder}/" 0 ${length} start)
    if(NOT start STREQUAL "${top}/")
      return()
    endif()
    while(NOT folder STREQUAL top)
      string(APPEND way "${folder}\n")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endif()
  if(EXISTS "${dot_git}" AND NOT IS_DIRECTORY "${dot_git}")
    string(APPEND way "${dot_git}\n")
    cmake_path(GET dot_git PARENT_PATH base)
    _source_git_named_dir(named "${base}" "${dot_git}" "gitdir: ")
    string(APPEND paths "${named}\n")
  endif()
  _source_git_named_dir(common "${git_dir}" "${git_dir}/commondir" "")
  string(APPEND paths "${common}\n${files}")
  while(paths MATCHES "^([^\n]*)\n(.*)$")
    set(path "${CMAKE_MATCH_1}")
    set(paths "${CMAKE_MATCH_2}")
    if(NOT path STREQUAL "")
      _source_git_add_link_folders(way "${path}")
    endif()
  endwhile()
  if(way MATCHES "(^|\n)-\n")
    return()
  endif()
  # The repository's configuration says how it keeps its refs: rewritten (as
  # `git refs migrate` does), the files above may no longer be the ones.
  string(APPEND way "${common_dir}/config\n")
  _source_git_times(way_state "${way}")
  string(PREPEND files "${way}")
  string(PREPEND state "${way_state}refs\n")
  set(${files_var} "${files}" PARENT_SCOPE)
  set(${state_var} "${state}" PARENT_SCOPE)
endfunction()

# _source_git_read(<text_var> <file>): the text of <file> when it is a file of
# 1 to 8192 bytes (a ref, a .git file), or nothing: a folder, a pipe (which a
# read would wait on), a device or a longer file is none of those.
function(_source_git_read text_var file)
  set(${text_var} "" PARENT_SCOPE)
  if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
    file(SIZE "${file}" size)
    if(size GREATER 0 AND size LESS_EQUAL 8192)
      file(READ "${file}" text)
      set(${text_var} "${text}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# _source_git_named_dir(<dir_var> <base> <file> <prefix>): the folder that
# the first line of <file> names after <prefix>, relative to <base> unless
# absolute; empty when <file> names none.
function(_source_git_named_dir dir_var base file prefix)
  set(${dir_var} "" PARENT_SCOPE)
  _source_git_read(text "${file}")
  if(text STREQUAL "")
    return()
  endif()
  string(LENGTH "${prefix}" length)
  string(SUBSTRING "${text}" 0 ${length} start)
  if(NOT start STREQUAL prefix OR NOT text MATCHES "^[^\r\n]+")
    return()
  endif()
  string(SUBSTRING "${CMAKE_MATCH_0}" ${length} -1 named)
  if(NOT named MATCHES "^/")
    set(named "${base}/${named}")
  endif()
  set(${dir_var} "${named}" PARENT_SCOPE)
endfunction()

# _source_git_add_link_folders(<folders_var> <path>): adds to <folders_var>,
# one a line, each folder not yet there that holds a symbolic link on the way
# to the absolute <path>, as the system follows the links; a line "-" when
# they lead round in a circle (more than 40) or through a link whose target
# holds a line break.
function(_source_git_add_link_folders folders_var path)
  # A path that exists and resolves to itself has no link on the way.
  if(EXISTS "${path}")
    file(REAL_PATH "${path}" real)
    if(real STREQUAL path)
      return()
    endif()
  endif()
  set(folders "${${folders_var}}")
  set(done "")
  set(rest "${path}")
  set(links 0)
  while(rest MATCHES "^/*([^/]+)(.*)$")
    set(name "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(name STREQUAL "..")
      string(REGEX REPLACE "/[^/]*$" "" done "${done}")
    elseif(IS_SYMLINK "${done}/${name}")
      math(EXPR links "${links} + 1")
      if(links GREATER 40)
        string(APPEND folders "-\n")
        break()
      endif()
      set(folder "${done}")
      if(folder STREQUAL "")
        set(folder "/")
      endif()
      string(FIND "\n${folders}" "\n${folder}\n" seen)
      if(seen EQUAL -1)
        string(APPEND folders "${folder}\n")
      endif()
      file(READ_SYMLINK "${done}/${name}" target)
      if(target MATCHES "\n")
        # A line of its own would not name it.
        string(APPEND folders "-\n")
        break()
      endif()
      if(target MATCHES "^/")
        set(done "")
      endif()
      set(rest "${target}/${rest}")
    elseif(NOT name STREQUAL ".")
      string(APPEND done "/${name}")
    endif()
  endwhile()
  set(${folders_var} "${folders}" PARENT_SCOPE)
endfunction()

# _source_git_times(<state_var> <files>): "<path> @<time>" for each of the
# files <files>, one a line.
function(_source_git_times state_var files)
  set(state "")
  set(rest "${files}")
  while(rest MATCHES "^([^\n]*)\n(.*)$")
    set(path "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    file_time(time "${path}")
    string(APPEND state "${path} @${time}\n")
  endwhile()
  set(${state_var} "${state}" PARENT_SCOPE)
endfunction()

# _source_git_loose_refs(<files_var> <state_var> <git_dir> <common_dir>)
# The files of a loose ref store that tell where HEAD is: for HEAD and each
# symbolic ref that it leads through, to the end of the chain, the ref's file
# where it has one and the folder that holds (or would hold) it; and the
# packed refs. Git writes a ref by renaming a new file into place, and so
# changes the folder's time even where the ref itself is a symbolic link,
# whose own time the build tools never see: they look through it. The state
# is what each ref says (or that it has no file), and the packed refs' time
# where the chain ends in them. Empty when the chain takes a form Git does not
# write.
function(_source_git_loose_refs files_var state_var git_dir common_dir)
  set(files "")
  set(state "")
  set(path "${git_dir}/HEAD")
  # Git follows at most five levels of symbolic refs.
  foreach(level RANGE 5)
    cmake_path(GET path PARENT_PATH folder)
    while(NOT IS_DIRECTORY "${folder}")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
    string(FIND "\n${files}" "\n${folder}\n" seen)
    if(seen EQUAL -1)
      string(APPEND files "${folder}\n")
    endif()
    # A link whose ref is packed leads nowhere: its folder alone is watched.
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      string(APPEND files "${path}\n")
    endif()
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" ref)
      if(NOT ref MATCHES "^refs/")
        break()
      endif()
      string(APPEND state "${path} -> ${ref}\n")
    elseif(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      # Git ends the line it writes with a line break; a ref name may be as
      # long as a path. A ref read short, or of another form, is not followed.
      _source_git_read(ref "${path}")
      if(NOT ref MATCHES "\n$")
        break()
      endif()
      string(STRIP "${ref}" ref)
      string(APPEND state "${path}: ${ref}\n")
      if(ref MATCHES "^[0-9a-f]+$")
        # An object name: the end of the chain.
        set(${files_var} "${files}" PARENT_SCOPE)
        set(${state_var} "${state}" PARENT_SCOPE)
        return()
      elseif(NOT ref MATCHES "^ref:[ \t]*([^ \t\n][^\n]*)$")
        break()
      endif()
      set(ref "${CMAKE_MATCH_1}")
    else()
      # Packed, or not made yet: the folder shows when it is written loose.
      string(APPEND state "${path} (no file)\n")
      if(EXISTS "${common_dir}/packed-refs")
        string(APPEND files "${common_dir}/packed-refs\n")
      endif()
      _source_git_times(packed "${common_dir}/packed-refs\n")
      string(APPEND state "${packed}")
      set(${files_var} "${files}" PARENT_SCOPE)
      set(${state_var} "${state}" PARENT_SCOPE)
      return()
    endif()
    # A worktree keeps these refs of its own; every other ref is shared.
    if(ref MATCHES "^refs/(bisect|worktree|rewritten)/")
      set(path "${git_dir}/${ref}")
    else()
      set(path "${common_dir}/${ref}")
    endif()
  endforeach()
  # A chain longer than Git follows, or a link that leads out of the refs:
  # nothing is set.
  set(${files_var} "" PARENT_SCOPE)
  set(${state_var} "" PARENT_SCOPE)
endfunction()

# --- Release tarballs: what the dist target asks Git. ---

# source_git_archive(<tar_file> <prefix> <commit> <common_dir> <error_var>)
# Writes the uncompressed tar of <commit> to <tar_file>, every file under
# <prefix>/ and the export-subst files filled in. Git writes the same tar bytes
# in every version, and from the commit alone: what the user's, the system's or
# the repository's configuration would change is pinned, line ends
# (core.autocrlf, which Git for Windows turns on, and core.eol), attributes
# from files outside the tree (core.attributesFile, the system's) and with
# them any filter, and file modes (tar.umask). The tree's own .gitattributes
# still apply. The repository's info/attributes, which outranks them and
# cannot be switched off, makes it stop.
function(source_git_archive tar_file prefix commit common_dir error_var)
  set(local_attributes "")
  if(EXISTS "${common_dir}/info/attributes")
    file(STRINGS "${common_dir}/info/attributes" local_attributes REGEX "^[ \t]*[^# \t]")
  endif()
  if(local_attributes)
    string(CONCAT error "${common_dir}/info/attributes sets attributes that change what `git "
                        "archive` writes: move it aside to make the release tarball")
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  endif()
  set(ENV{GIT_ATTR_NOSYSTEM} 1)
  source_git(out error -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null
             -c tar.umask=0002 archive --format=tar "--prefix=${prefix}/" -o "${tar_file}"
             "${commit}")
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_version_tags(<tags_var> <commit> <error_var>)
# Sets <tags_var> to the tags that point at <commit>, annotated or lightweight,
# whose names are v<version>: "v" and dot-separated numbers, such as v1.2.3.
function(source_git_version_tags tags_var commit error_var)
  source_git(out error for-each-ref --points-at "${commit}" "--format=%(refname)"
             refs/tags/)
  # A tag name may hold a semicolon: kept in its list item.
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" tags "${out}")
  list(FILTER tags INCLUDE REGEX "^refs/tags/v[0-9]+(\\.[0-9]+)*$")
  list(TRANSFORM tags REPLACE "^refs/tags/" "")
  set(${tags_var} "${tags}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_changes(<changes_var> <error_var>)
# Sets <changes_var> to the changes of the work tree and the index against
# HEAD, untracked files that are not ignored included, as `git status
# --porcelain` lists them one a line; empty when the tree is clean. Git does
# not write the index (GIT_OPTIONAL_LOCKS=0): asking leaves the tree alone.
function(source_git_changes changes_var error_var)
  set(ENV{GIT_OPTIONAL_LOCKS} 0)
  source_git(out error status --porcelain --untracked-files=normal)
  set(${changes_var} "${out}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()
