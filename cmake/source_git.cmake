# Runs Git on the project's own tree, <source_dir> in each function: its own
# repository, or, for a tree with no .git of its own, the repository around
# it that holds its files (a copy committed there, a `git subtree`); and asks
# it for a commit and that commit's time. Each function runs the Git <git>.
# Included by the scripts that the build runs with `cmake -P`, after
# revision_check.cmake; where HEAD is, source_git_head.cmake asks.

# Git's environment, which source_git sets for each Git command alone. A
# caller such as a Git hook may have set variables that point Git at another
# repository (the list is what `git rev-parse --local-env-vars` prints): they
# are unset. The search for a repository stops at <source_dir> itself when it
# has a .git of its own; without one it goes up to the repository around it,
# which source_git_head then asks whether it holds the tree. Replace refs are
# ignored (source_git also says so on Git's command line, which older Gits
# need when the configuration turns them on): the commit is read as it is
# stored. A path given to Git is a path, never a pattern. Git's trace output,
# which a user's environment or configuration may send to standard output, is
# off: the variables of its first trace are unset, and those of trace2, which
# the configuration can turn on too, are 0. Git speaks English, so that what
# it says is read as it means.

# _source_git_has_own(<own_var> <source_dir>): whether <source_dir> has a .git
# of its own, a folder, a file or a link (one that leads nowhere too): then
# Git is asked about that repository alone.
function(_source_git_has_own own_var source_dir)
  if(EXISTS "${source_dir}/.git" OR IS_SYMLINK "${source_dir}/.git")
    set(${own_var} TRUE PARENT_SCOPE)
  else()
    set(${own_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# source_git(<out_var> <error_var> <source_dir> <git> <git arguments>...)
# Runs <git> with the arguments in <source_dir>. Sets <out_var> to Git's
# output; on failure sets <error_var> to what went wrong.
# While the global property source_git_calls is set, each command is added
# to it, `git <command>`, with " (failed)" after one that failed.
function(source_git out_var error_var source_dir git)
  set(${error_var} "" PARENT_SCOPE)
  if(NOT git)
    set(${error_var} "Git was not found" PARENT_SCOPE)
    return()
  endif()
  # Git's environment, for this command alone (see above). Each variable
  # that was set is put back after; CMake cannot set one empty, so one that
  # was set empty stays unset.
  set(pinned GIT_TRACE2 GIT_TRACE2_EVENT GIT_TRACE2_PERF GIT_NO_REPLACE_OBJECTS GIT_PAGER LC_ALL
             GIT_LITERAL_PATHSPECS GIT_CEILING_DIRECTORIES)
  set(was_set "")
  foreach(
    var IN
    LISTS pinned
    ITEMS GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT
          GIT_OBJECT_DIRECTORY GIT_DIR GIT_WORK_TREE GIT_IMPLICIT_WORK_TREE GIT_GRAFT_FILE
          GIT_INDEX_FILE GIT_REPLACE_REF_BASE GIT_PREFIX GIT_INTERNAL_SUPER_PREFIX
          GIT_SHALLOW_FILE GIT_COMMON_DIR LANGUAGE GIT_GLOB_PATHSPECS GIT_NOGLOB_PATHSPECS
          GIT_ICASE_PATHSPECS GIT_TRACE GIT_TRACE_PACK_ACCESS GIT_TRACE_PACKET
          GIT_TRACE_PACKFILE GIT_TRACE_PERFORMANCE GIT_TRACE_SETUP GIT_TRACE_SHALLOW
          GIT_TRACE_CURL GIT_TRACE_REFS GIT_TRACE_FSMONITOR)
    if(DEFINED ENV{${var}})
      list(APPEND was_set ${var})
      set(was_${var} "$ENV{${var}}")
      unset(ENV{${var}})
    endif()
  endforeach()
  set(ENV{GIT_TRACE2} 0)
  set(ENV{GIT_TRACE2_EVENT} 0)
  set(ENV{GIT_TRACE2_PERF} 0)
  set(ENV{GIT_NO_REPLACE_OBJECTS} 1)
  set(ENV{GIT_PAGER} cat)
  set(ENV{LC_ALL} C)
  set(ENV{GIT_LITERAL_PATHSPECS} 1)
  _source_git_has_own(own "${source_dir}")
  if(own)
    file(REAL_PATH "${source_dir}" top)
    cmake_path(GET top PARENT_PATH parent)
    set(ENV{GIT_CEILING_DIRECTORIES} "${parent}")
  endif()
  execute_process(
    COMMAND "${git}" -c core.useReplaceRefs=false ${ARGN}
    WORKING_DIRECTORY "${source_dir}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  foreach(var IN LISTS pinned)
    unset(ENV{${var}})
  endforeach()
  foreach(var IN LISTS was_set)
    set(ENV{${var}} "${was_${var}}")
  endforeach()
  if(NOT result EQUAL 0)
    if(NOT result MATCHES "^-?[0-9]+$" AND NOT EXISTS "${git}")
      # Git did not start, and is gone: removed or moved since configuring.
      string(CONCAT err "the Git that the build was configured with, ${git} "
                        "(GIT_EXECUTABLE), is not there")
    else()
      if(err STREQUAL "")
        set(err "${result}")
      endif()
      _source_git_command(command ${ARGN})
      set(err "`git ${command}` failed: ${err}")
    endif()
    set(${error_var} "${err}" PARENT_SCOPE)
  endif()
  get_property(noting GLOBAL PROPERTY source_git_calls SET)
  if(noting)
    _source_git_command(command ${ARGN})
    set(call "`git ${command}`")
    if(NOT result EQUAL 0)
      string(APPEND call " (failed)")
    endif()
    set_property(GLOBAL APPEND PROPERTY source_git_calls "${call}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# _source_git_command(<command_var> <git arguments>...): the Git command that
# the arguments run, past any `-c <setting>`.
function(_source_git_command command_var)
  set(command "${ARGN}")
  while(command MATCHES "^-c;[^;]*;(.*)$")
    set(command "${CMAKE_MATCH_1}")
  endwhile()
  list(GET command 0 command)
  set(${command_var} "${command}" PARENT_SCOPE)
endfunction()

# source_git_commit(<status_var> <id_var> <time_var> <error_var> <source_dir> <git>
#                   <revision>)
# Sets <status_var> to "ok", <id_var> to the full object name of the commit
# that <revision> names (HEAD, or an object name) and <time_var> to its
# committer time as Git gives it to `git log -1 --format=%ct` (and `git
# archive` to the release tarball): Unix seconds, from the commit object as
# stored. No log setting of the user's or the repository's changes it. The
# status is "no-date" when Git gives the commit no time (a committer line that
# Git cannot read), and "failed" when Git could not answer; <error_var> then
# says why.
function(source_git_commit status_var id_var time_var error_var source_dir git revision)
  set(${status_var} failed PARENT_SCOPE)
  source_git(out error "${source_dir}" "${git}" log -1 --no-show-signature --encoding=UTF-8
             --format=%H%n%ct "${revision}" --)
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
