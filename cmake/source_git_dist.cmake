# What the dist target asks Git besides HEAD's commit, for the release
# tarball: each function asks the Git <git> about the tree <source_dir>, as
# source_git does. Included by make_dist.cmake after source_git.cmake.

# source_git_archive(<error_var> <source_dir> <git> <tar_file> <prefix> <commit>
#                    <common_dir>)
# Writes the uncompressed tar of <commit> to <tar_file>, every file under
# <prefix>/ and the export-subst files filled in. Git writes the same tar bytes
# in every version, and from the commit alone: what the user's, the system's or
# the repository's configuration would change is pinned, line ends
# (core.autocrlf, which Git for Windows turns on, and core.eol), attributes
# from files outside the tree (core.attributesFile, the system's) and with
# them any filter, and file modes (tar.umask). The tree's own .gitattributes
# still apply. The repository's info/attributes, which outranks them and
# cannot be switched off, makes it stop.
function(source_git_archive error_var source_dir git tar_file prefix commit common_dir)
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
  # The system's attributes are off for this command alone.
  set(was "$ENV{GIT_ATTR_NOSYSTEM}")
  set(ENV{GIT_ATTR_NOSYSTEM} 1)
  source_git(out error "${source_dir}" "${git}" -c core.autocrlf=false -c core.eol=lf
             -c core.attributesFile=/dev/null -c tar.umask=0002 archive --format=tar
             "--prefix=${prefix}/" -o "${tar_file}" "${commit}")
  set(ENV{GIT_ATTR_NOSYSTEM} "${was}")
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_version_tags(<tags_var> <error_var> <source_dir> <git> <commit>)
# Sets <tags_var> to the tags that point at <commit>, annotated or lightweight,
# whose names are v<version>: "v" and dot-separated numbers, such as v1.2.3.
function(source_git_version_tags tags_var error_var source_dir git commit)
  source_git(out error "${source_dir}" "${git}" for-each-ref --points-at "${commit}"
             "--format=%(refname)" refs/tags/)
  # A tag name may hold a semicolon: kept in its list item.
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" tags "${out}")
  list(FILTER tags INCLUDE REGEX "^refs/tags/v[0-9]+(\\.[0-9]+)*$")
  list(TRANSFORM tags REPLACE "^refs/tags/" "")
  set(${tags_var} "${tags}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# source_git_changes(<changes_var> <error_var> <source_dir> <git>)
# Sets <changes_var> to the changes of the work tree and the index against
# HEAD, untracked files that are not ignored included, as `git status
# --porcelain` lists them one a line; empty when the tree is clean. Git does
# not write the index (GIT_OPTIONAL_LOCKS=0, for this command alone): asking
# leaves the tree alone.
function(source_git_changes changes_var error_var source_dir git)
  set(was "$ENV{GIT_OPTIONAL_LOCKS}")
  set(ENV{GIT_OPTIONAL_LOCKS} 0)
  source_git(out error "${source_dir}" "${git}" status --porcelain --untracked-files=normal)
  set(ENV{GIT_OPTIONAL_LOCKS} "${was}")
  set(${changes_var} "${out}" PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()
