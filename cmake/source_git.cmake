# Runs Git on the project's own tree, SOURCE_DIR, and on no other repository.
# Included by the scripts that the build runs with `cmake -P`.

# A caller such as a Git hook may have set these to point Git at another
# repository (the list is what `git rev-parse --local-env-vars` prints). The
# search for a repository stops at SOURCE_DIR itself, and replace refs are
# ignored: the commit is read as it is stored, whatever the configuration.
function(_source_git_isolate)
  foreach(
    var IN
    ITEMS GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT
          GIT_OBJECT_DIRECTORY GIT_DIR GIT_WORK_TREE GIT_IMPLICIT_WORK_TREE GIT_GRAFT_FILE
          GIT_INDEX_FILE GIT_REPLACE_REF_BASE GIT_PREFIX GIT_INTERNAL_SUPER_PREFIX
          GIT_SHALLOW_FILE GIT_COMMON_DIR)
    unset(ENV{${var}})
  endforeach()
  set(ENV{GIT_NO_REPLACE_OBJECTS} 1)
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

# source_git_head(<status_var> <id_var> <git_dir_var> <common_dir_var> <error_var>)
# Sets <status_var> to "ok" and <id_var> to the full object name of HEAD's
# commit, and the two others to the repository's own and common Git
# directories (different in a linked worktree). Git is used only when
# SOURCE_DIR is the top of its own work tree: a tree unpacked inside some other
# repository must never be taken for that repository's commit. The status is
# "no-commit" when Git answered that HEAD names no commit, so that no earlier
# stamp can stand in, and "failed" when Git could not answer; <error_var> then
# says why.
function(source_git_head status_var id_var git_dir_var common_dir_var error_var)
  set(${status_var} failed PARENT_SCOPE)
  # --verify comes last: with no commit, the directories are still printed.
  source_git(out error rev-parse --show-toplevel --absolute-git-dir --git-common-dir --verify -q
             "HEAD^{commit}")
  string(REPLACE "\n" ";" out "${out}")
  list(LENGTH out lines)
  if(lines LESS 3)
    set(${error_var} "${error}" PARENT_SCOPE)
    return()
  endif()
  list(GET out 0 git_top)
  file(REAL_PATH "${SOURCE_DIR}" top)
  if(NOT git_top STREQUAL top)
    set(${error_var} "${SOURCE_DIR} is not the top of its own Git work tree" PARENT_SCOPE)
    return()
  endif()
  if(error)
    # Git answered, and HEAD names no commit: on a branch with no commit yet
    # (a fresh repository, an orphan branch), or in a damaged repository.
    source_git(branch detached symbolic-ref -q HEAD)
    source_git(ignored unborn show-ref --verify -q "${branch}")
    if(NOT detached AND unborn)
      set(${error_var} "HEAD has no commit yet in ${SOURCE_DIR}: commit first" PARENT_SCOPE)
    else()
      set(${error_var} "HEAD of ${SOURCE_DIR} names no commit that Git can read" PARENT_SCOPE)
    endif()
    set(${status_var} no-commit PARENT_SCOPE)
    return()
  endif()
  list(GET out 1 git_dir)
  list(GET out 2 common_dir)
  cmake_path(ABSOLUTE_PATH common_dir BASE_DIRECTORY "${top}" NORMALIZE)
  list(GET out 3 id)
  set(${status_var} ok PARENT_SCOPE)
  set(${id_var} "${id}" PARENT_SCOPE)
  set(${git_dir_var} "${git_dir}" PARENT_SCOPE)
  set(${common_dir_var} "${common_dir}" PARENT_SCOPE)
endfunction()

# source_git_commit_time(<time_var> <error_var> <id>)
# Sets <time_var> to the committer time of commit <id> in Unix seconds, read
# from the stored object itself, so that no log or format setting of the
# user or the repository can change it.
function(source_git_commit_time time_var error_var id)
  source_git(object error cat-file commit "${id}")
  if(NOT error)
    # The header ends at the first empty line; the message cannot fool this.
    string(FIND "${object}\n\n" "\n\n" header_end)
    string(SUBSTRING "${object}" 0 ${header_end} header)
    if("\n${header}\n" MATCHES "\ncommitter [^\n]* ([0-9]+) [-+][0-9]+\n")
      set(${time_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
    set(error "commit ${id} has no committer line")
  endif()
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_watched_files(<files_var> <git_dir> <common_dir>)
# Sets <files_var> to the files that change whenever HEAD may have moved to
# another commit, as the repository's ref store keeps them; to empty when the
# store is not one this script knows, so that every build asks Git again.
function(source_git_watched_files files_var git_dir common_dir)
  source_git(store error config --default files --get extensions.refstorage)
  set(files "")
  if(store STREQUAL "files")
    # HEAD itself; for a branch, the folder that holds (or would hold) its
    # loose ref, whose time changes whenever a ref in it is written, added or
    # removed; and the packed refs.
    if(IS_SYMLINK "${git_dir}/HEAD")
      # A HEAD that is a symbolic link to its branch (core.preferSymlinkRefs):
      # Ninja and Make see the branch's time through it, so the folder that
      # holds the link shows when it is replaced.
      file(READ_SYMLINK "${git_dir}/HEAD" head)
      set(head "ref: ${head}")
      list(APPEND files "${git_dir}")
    else()
      file(STRINGS "${git_dir}/HEAD" head LIMIT_COUNT 1)
      list(APPEND files "${git_dir}/HEAD")
    endif()
    if(head MATCHES "^ref: (.+)$")
      set(ref_dir "${common_dir}/${CMAKE_MATCH_1}")
      cmake_path(GET ref_dir PARENT_PATH ref_dir)
      while(NOT IS_DIRECTORY "${ref_dir}")
        cmake_path(GET ref_dir PARENT_PATH ref_dir)
      endwhile()
      list(APPEND files "${ref_dir}")
    endif()
    if(EXISTS "${common_dir}/packed-refs")
      list(APPEND files "${common_dir}/packed-refs")
    endif()
  elseif(store STREQUAL "reftable")
    # Every ref update rewrites the list of tables: the common one for the
    # branches, a linked worktree's own for its HEAD.
    list(APPEND files "${common_dir}/reftable/tables.list")
    if(NOT git_dir STREQUAL common_dir)
      list(APPEND files "${git_dir}/reftable/tables.list")
    endif()
  endif()
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()

# --- Release tarballs: what the dist target asks Git. ---

# source_git_archive(<tar_file> <prefix> <commit> <error_var>)
# Writes the uncompressed tar of <commit> to <tar_file>, every file under
# <prefix>/ and the export-subst files filled in. Git writes the same tar bytes
# in every version; the settings of the user's or the system's configuration
# that would change them are pinned: line ends (core.autocrlf, which Git for
# Windows turns on) and file modes (tar.umask).
function(source_git_archive tar_file prefix commit error_var)
  source_git(out error -c core.autocrlf=false -c tar.umask=0002 archive --format=tar
             "--prefix=${prefix}/" -o "${tar_file}" "${commit}")
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_version_tags(<tags_var> <commit> <error_var>)
# Sets <tags_var> to the tags that point at <commit>, annotated or lightweight,
# whose names are v<version>: "v" and dot-separated numbers, such as v2.1.15.
function(source_git_version_tags tags_var commit error_var)
  source_git(out error for-each-ref --points-at "${commit}" "--format=%(refname)"
             refs/tags/)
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
