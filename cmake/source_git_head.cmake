# Where HEAD of the project's own tree, <source_dir>, is, as the Git <git>
# tells it: its work tree, its Git directories and ref store, and its commit,
# and for a tree with no .git of its own whether the repository around it
# holds the tree. Included by the scripts that the build runs with `cmake -P`,
# after revision_check.cmake and source_git.cmake, whose functions it uses.

# source_git_head(<status_var> <id_var> <top_var> <git_dir_var> <common_dir_var>
#                 <store_var> <error_var> <source_dir> <git>)
# Sets <status_var> to "ok" and <id_var> to the full object name of HEAD's
# commit, <top_var> to the top of the work tree whose HEAD that is, the next
# two to the repository's own and common Git directories (different in a
# linked worktree), and <store_var> to its ref store as Git decides it,
# "files" or "reftable" (or another that a later Git knows). A tree with a
# .git of its own must be the top of its work tree: <top_var> is then
# <source_dir> as the system resolves it. A tree without one is taken for a
# part of the repository around it, whose top <top_var> is, only when that
# repository's HEAD holds the tree's files: a tree unpacked inside some other
# repository must never be taken for that repository's commit, and the
# status is then "untracked". The status is "no-commit" when Git answered
# that HEAD names no commit, so that no earlier stamp can stand in, and
# "failed" when Git could not answer; <error_var> then says why. Git's answer
# is read line by line, never as a CMake list: a path or a branch name may
# hold a semicolon.
function(source_git_head status_var id_var top_var git_dir_var common_dir_var store_var
         error_var source_dir git)
  set(${status_var} failed PARENT_SCOPE)
  # --verify comes last: with no commit, the directories are still printed.
  # A Git older than 2.45, which knows only the files store, prints
  # --show-ref-format back as it is.
  source_git(out error "${source_dir}" "${git}" rev-parse --show-toplevel --show-prefix
             --absolute-git-dir --git-common-dir --show-ref-format --verify -q "HEAD^{commit}")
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
  file(REAL_PATH "${source_dir}" top)
  _source_git_has_own(own "${source_dir}")
  if(own AND NOT git_top STREQUAL top)
    string(CONCAT error "${source_dir} is not the top of its own Git work tree: Git takes "
                        "${git_top} for it (core.worktree, in the repository's configuration, "
                        "can say so)")
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  elseif(NOT own)
    # Git's own answer for where the tree lies in that work tree must lead
    # back to the tree.
    if(NOT "${git_top}/${prefix}" STREQUAL "${top}/")
      string(CONCAT error "Git takes ${source_dir} for ${git_top}/${prefix}, inside the work "
                          "tree of the Git repository at ${git_top}")
      set(${error_var} "${error}" PARENT_SCOPE)
      return()
    endif()
    _source_git_holds(status error "${source_dir}" "${git}" "${git_top}" "${prefix}" "${id}")
    if(NOT status STREQUAL "ok")
      set(${status_var} ${status} PARENT_SCOPE)
      set(${error_var} "${error}" PARENT_SCOPE)
      return()
    endif()
  endif()
  if(error)
    # Git answered, and HEAD names no commit: on a branch with no commit yet
    # (a fresh repository, an orphan branch), or in a damaged repository.
    source_git(branch detached "${source_dir}" "${git}" symbolic-ref -q HEAD)
    string(REPLACE ";" "\\;" branch "${branch}")
    source_git(ignored unborn "${source_dir}" "${git}" show-ref --verify -q "${branch}")
    if(NOT detached AND unborn)
      set(${error_var} "HEAD has no commit yet in ${source_dir}: commit first" PARENT_SCOPE)
    else()
      set(${error_var} "HEAD of ${source_dir} names no commit that Git can read" PARENT_SCOPE)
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

# _source_git_holds(<status_var> <error_var> <source_dir> <git> <git_top> <prefix>
#                   <id>)
# Whether commit <id> of the repository at <git_top>, HEAD's, holds the tree
# at <prefix> (as `git rev-parse --show-prefix` gives it, with its slash):
# the tree's CMakeLists.txt as a file, which `git ls-tree` lists, not merely
# in the index. Sets <status_var> to "ok" when it does, to "untracked", with
# <error_var> saying so, when it does not or HEAD names no commit, and to
# "failed" when Git could not answer.
function(_source_git_holds status_var error_var source_dir git git_top prefix id)
  set(${status_var} untracked PARENT_SCOPE)
  set(not_part "${source_dir} lies inside the Git repository at ${git_top} but is not part of it")
  if(id STREQUAL "")
    set(${error_var} "${not_part}: HEAD there names no commit" PARENT_SCOPE)
    return()
  endif()
  source_git(entry error "${source_dir}" "${git}" ls-tree --full-tree "${id}" --
             "${prefix}CMakeLists.txt")
  if(error)
    set(${status_var} failed PARENT_SCOPE)
    set(${error_var} "${error}" PARENT_SCOPE)
  elseif(entry MATCHES "^1[0-9]+ blob ")
    set(${status_var} ok PARENT_SCOPE)
  else()
    tovaro_quil_short_id(short_id "${id}")
    string(CONCAT error "${not_part}: HEAD's commit there, ${short_id}, holds no "
                        "${prefix}CMakeLists.txt")
    set(${error_var} "${error}" PARENT_SCOPE)
  endif()
endfunction()
