# Runs Git on the project's own tree, SOURCE_DIR, and on no other repository.
# Included by the scripts that the build runs with `cmake -P`.

# A caller such as a Git hook may have set these to point Git at another
# repository (the list is what `git rev-parse --local-env-vars` prints). The
# search for a repository stops at SOURCE_DIR itself.
function(_source_git_isolate)
  foreach(
    var IN
    ITEMS GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT
          GIT_OBJECT_DIRECTORY GIT_DIR GIT_WORK_TREE GIT_IMPLICIT_WORK_TREE GIT_GRAFT_FILE
          GIT_INDEX_FILE GIT_NO_REPLACE_OBJECTS GIT_REPLACE_REF_BASE GIT_PREFIX
          GIT_INTERNAL_SUPER_PREFIX GIT_SHALLOW_FILE GIT_COMMON_DIR)
    unset(ENV{${var}})
  endforeach()
  file(REAL_PATH "${SOURCE_DIR}" top)
  cmake_path(GET top PARENT_PATH parent)
  set(ENV{GIT_CEILING_DIRECTORIES} "${parent}")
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

# source_git_head(<id_var> <git_dir_var> <common_dir_var> <error_var>)
# Sets <id_var> to the full object name of HEAD's commit, and the two others to
# the repository's own and common Git directories (different in a linked
# worktree). Git is used only when SOURCE_DIR is the top of its own work tree:
# a tree unpacked inside some other repository must never be taken for that
# repository's commit.
function(source_git_head id_var git_dir_var common_dir_var error_var)
  source_git(out error rev-parse --show-toplevel --absolute-git-dir --git-common-dir --verify
             "HEAD^{commit}")
  if(NOT error)
    string(REPLACE "\n" ";" out "${out}")
    list(GET out 0 git_top)
    file(REAL_PATH "${SOURCE_DIR}" top)
    if(git_top STREQUAL top)
      list(GET out 1 git_dir)
      list(GET out 2 common_dir)
      cmake_path(ABSOLUTE_PATH common_dir BASE_DIRECTORY "${top}" NORMALIZE)
      list(GET out 3 id)
      set(${id_var} "${id}" PARENT_SCOPE)
      set(${git_dir_var} "${git_dir}" PARENT_SCOPE)
      set(${common_dir_var} "${common_dir}" PARENT_SCOPE)
      return()
    endif()
    set(error "${SOURCE_DIR} is not the top of its own Git work tree")
  endif()
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()
