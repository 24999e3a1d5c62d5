# When Git cannot answer, the commit that an earlier build of the tree
# stamped stands in, with a warning, but only while it is provably still
# HEAD's: while the Git files that told where HEAD was then, read again
# without Git, tell the same. So `sudo make install` after building as
# yourself does not fail because Git distrusts the tree, and never installs
# another commit than HEAD's. Otherwise the build stops and says how to go
# on, as it does when Git answered that the tree is not part of the
# repository around it. Included by the stamping script, after
# stamp_record.cmake, only then. Its functions return their results with
# return(PROPAGATE), which needs the policies of CMake 3.25.
cmake_policy(VERSION 3.25)

# stamp_earlier_revision(<prefix> <record> <source_dir> <git> <git_error>)
# Sets <prefix>_id and <prefix>_time to the commit kept in <record> when it
# stands in for HEAD of <source_dir>, which the Git <git> could not tell,
# failing with <git_error>; else <prefix>_error to why not, with the ways
# out.
function(stamp_earlier_revision prefix record source_dir git git_error)
  set(results ${prefix}_id ${prefix}_time ${prefix}_error)
  foreach(result IN LISTS results)
    set(${result} "")
  endforeach()
  set(cannot "Cannot tell which commit ${source_dir} is built from: ${git_error}")
  _stamp_git_dir_gone(gone ways_out "${source_dir}")
  if(gone)
    set(cannot "Cannot tell which commit ${source_dir} is built from: ${gone}")
  elseif(git_error MATCHES "dubious ownership")
    # The folder to trust is the one Git names: the top of the repository
    # that holds the tree, which for a copy inside a bigger one is not it.
    set(trusted_dir "${source_dir}")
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
                  "The Git in use, ${git}, is too old for this repository: configure with -D "
                  "GIT_EXECUTABLE=<a newer Git> (the reftable ref store needs Git 2.45 or "
                  "later); or build ")
  elseif(IS_ABSOLUTE "${git}" AND NOT EXISTS "${git}")
    string(CONCAT ways_out "Install Git at ${git}, or configure again with -D "
                           "GIT_EXECUTABLE=<git>; or build ")
  else()
    set(ways_out "Build from a Git checkout with Git installed, or ")
  endif()
  stamp_ways_out(ways_out "${ways_out}" FALSE)
  if(gone OR NOT EXISTS "${record}")
    set(${prefix}_error "${cannot}\n${ways_out}")
    return(PROPAGATE ${results})
  endif()
  stamp_recorded_head(recorded "${record}" "${source_dir}")
  if(recorded_held STREQUAL "none")
    set(${prefix}_error "${cannot}\nNo earlier build can stand in: ${recorded_error}\n${ways_out}")
    return(PROPAGATE ${results})
  endif()
  tovaro_quil_short_id(short_id "${recorded_id}")
  set(moved "")
  if(recorded_held STREQUAL "moved" OR recorded_held STREQUAL "changed")
    string(CONCAT moved "HEAD may have moved since: the files in ${recorded_git_dir} that tell "
                        "where it is have changed")
  elseif(recorded_held STREQUAL "unknown")
    set(moved "that build could not see where HEAD was")
  endif()
  if(moved)
    string(CONCAT ${prefix}_error "${cannot}\nThe commit stamped by an earlier build, "
                                  "${short_id}, cannot stand in: ${moved}.\n${ways_out}")
    return(PROPAGATE ${results})
  endif()
  message(WARNING "Keeping the commit stamped by an earlier build, ${short_id}: ${git_error}")
  set(${prefix}_id "${recorded_id}")
  set(${prefix}_time "${recorded_time}")
  return(PROPAGATE ${results})
endfunction()

# _stamp_git_dir_gone(<gone_var> <ways_out_var> <source_dir>)
# When the .git file of <source_dir> names a Git directory that is not there,
# as for a linked worktree that Git has pruned or whose repository has moved,
# sets <gone_var> to that and <ways_out_var> to the start of what to do;
# else <gone_var> to empty. No earlier stamp stands in then: there is no HEAD
# that could still be at its commit.
function(_stamp_git_dir_gone gone_var ways_out_var source_dir)
  set(${gone_var} "")
  head_files_named_dir(git_dir "${source_dir}" "${source_dir}/.git" "gitdir: ")
  if(git_dir STREQUAL "" OR IS_DIRECTORY "${git_dir}")
    return(PROPAGATE ${gone_var})
  endif()
  cmake_path(NORMAL_PATH git_dir)
  set(${gone_var} "the Git directory that its .git file names, ${git_dir}, is gone")
  cmake_path(GET git_dir PARENT_PATH worktrees)
  cmake_path(GET worktrees PARENT_PATH common_dir)
  cmake_path(GET worktrees FILENAME worktrees_name)
  if(NOT worktrees_name STREQUAL "worktrees")
    set(${ways_out_var} "Build ")
  elseif(IS_DIRECTORY "${common_dir}")
    string(CONCAT ${ways_out_var}
                  "Git has pruned this linked worktree (`git worktree prune`, which `git gc` "
                  "runs too, forgets a worktree that was missing): make a new one from the main "
                  "worktree with `git worktree add` and build there; or build ")
  else()
    string(REPLACE "'" "'\\''" quoted_dir "${source_dir}")
    string(CONCAT ${ways_out_var}
                  "If its repository has moved, run `git worktree repair '${quoted_dir}'` in "
                  "the repository's main worktree, which points this worktree at its Git "
                  "directory again; or build ")
  endif()
  string(APPEND ${ways_out_var} "from a Git checkout, or ")
  return(PROPAGATE ${gone_var} ${ways_out_var})
endfunction()

# stamp_ways_out(<var> <start> <copied>)
# Sets <var> to the ways out of a build whose commit cannot be told: <start>,
# the sentence so far (such as "Build "), then a release tarball, or the
# packager's values. For a tree that was <copied> into a repository that does not hold
# it, whose `git log` tells another commit, those give the commit it was
# copied from, or the tree is committed there.
function(stamp_ways_out var start copied)
  set(commit "the commit")
  set(id "git log -1 --format=%H")
  set(time "git log -1 --format=%ct")
  set(last "")
  if(copied)
    set(commit "the commit the tree was copied from")
    set(id "its id")
    set(time "its committer time, ${time}")
    set(last ", or commit the tree to that repository")
  endif()
  string(CONCAT ${var}
                "${start}from a release tarball made by `git archive` (it fills in "
                "build_info/archive-revision), or give ${commit} with -D "
                "TOVARO_QUIL_REVISION_ID=<${id}> and -D "
                "TOVARO_QUIL_REVISION_TIME=<${time}>${last}.")
  return(PROPAGATE ${var})
endfunction()
