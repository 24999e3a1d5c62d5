# What a stamp that the build runs says of itself when
# TOVARO_QUIL_STAMP_EXPLAIN is set in the build's environment, as `ninja -d
# explain` does for Ninja's steps, but in the names of Git's files: which
# watched file made it run, whether it asked Git, and what it concluded.
# Included by the stamping script only then, after its other helpers: without
# the variable, nothing here runs. Its functions return their results with
# return(PROPAGATE), which needs the policies of CMake 3.25.
cmake_policy(VERSION 3.25)

# stamp_explain_begin(<last_id_var> <marker> <record> <source_dir> <link_count>)
# Says, as the run starts, why it runs: which of the files that the last stamp
# watched, through the links <marker>.watched/0 to <link_count - 1>, are newer
# than its marker <marker>, which still stands then, or have gone; named by
# their paths in the Git directory that the revision record <record> of the
# tree <source_dir> names.
# Or that there is no marker, or that no watched file is newer. Sets
# <last_id_var> to the commit of the last stamp, from <record> (empty when it
# holds none). From here on, source_git notes each Git command that it runs.
function(stamp_explain_begin last_id_var marker record source_dir link_count)
  set_property(GLOBAL PROPERTY source_git_calls "")
  stamp_recorded_head(last "${record}" "${source_dir}")
  set(${last_id_var} "${last_id}")
  file(TIMESTAMP "${marker}" marker_time "%s.%f" UTC)
  if(marker_time STREQUAL "")
    message(STATUS "stamp explain: no marker of a last stamp: the first build after "
                   "configuring, or the last stamp was stopped or could not vouch for what it "
                   "read")
    return(PROPAGATE ${last_id_var})
  endif()
  # Named in the common Git directory that Git gave the last stamp, where a
  # linked worktree's own files lie too.
  set(common_dir "${last_common_dir}")
  if(NOT common_dir STREQUAL "")
    cmake_path(NORMAL_PATH common_dir)
    string(REGEX REPLACE "(.)/$" "\\1" common_dir "${common_dir}")
  endif()
  set(names "")
  math(EXPR last_link "${link_count} - 1")
  foreach(n RANGE ${last_link})
    set(link "${marker}.watched/${n}")
    if(NOT IS_SYMLINK "${link}")
      set(name "${link} (no link)")
    else()
      file(READ_SYMLINK "${link}" path)
      _stamp_explain_name(name "${path}" "${common_dir}")
      # The time of what the link leads to, as Ninja and Make see it.
      file(TIMESTAMP "${link}" time "%s.%f" UTC)
      if(time STREQUAL "")
        string(APPEND name " (gone)")
      elseif(time VERSION_LESS_EQUAL marker_time)
        set(name "")
      endif()
    endif()
    # The links that the last stamp did not need all lead to one file. The
    # names are lines, not a CMake list: a branch's name may hold a semicolon.
    string(FIND "\n${names}" "\n${name}\n" seen)
    if(NOT name STREQUAL "" AND seen EQUAL -1)
      string(APPEND names "${name}\n")
    endif()
  endforeach()
  if(NOT names STREQUAL "")
    string(REGEX REPLACE "\n$" "" names "${names}")
    string(REPLACE "\n" ", " names "${names}")
    message(STATUS "stamp explain: changed since the last stamp: ${names}")
  else()
    message(STATUS "stamp explain: no file that the last stamp watched is newer than its "
                   "marker: another input is (the build configured again, or an edit of the "
                   "stamp's own files)")
  endif()
  return(PROPAGATE ${last_id_var})
endfunction()

# _stamp_explain_name(<name_var> <path> <common_dir>): <path> as Git names it
# in its Git directory <common_dir> (`refs/heads/main`, `packed-refs`, and
# `.git` for the directory itself); a path outside it stays as it is.
function(_stamp_explain_name name_var path common_dir)
  set(${name_var} "${path}")
  if(common_dir STREQUAL "")
    return(PROPAGATE ${name_var})
  endif()
  cmake_path(NORMAL_PATH path)
  string(LENGTH "${common_dir}/" length)
  string(SUBSTRING "${path}" 0 ${length} start)
  if(path STREQUAL common_dir)
    set(${name_var} ".git")
  elseif(start STREQUAL "${common_dir}/")
    string(SUBSTRING "${path}" ${length} -1 ${name_var})
  endif()
  return(PROPAGATE ${name_var})
endfunction()

# stamp_explain_git(): says which Git commands the run has asked, or that it
# asked none.
function(stamp_explain_git)
  get_property(calls GLOBAL PROPERTY source_git_calls)
  if(calls)
    list(JOIN calls ", " calls)
    message(STATUS "stamp explain: asked Git: ${calls}")
  else()
    message(STATUS "stamp explain: asked no Git")
  endif()
endfunction()

# stamp_explain_end(<last_id> <id> <from> <kept> <unvouched>)
# Says, as the run ends, which Git commands it asked, and what it concluded:
# the commit <id>, from <from>, against <last_id>, the last stamp's; <kept>
# when that stamp's commit stands in for Git's answer. <unvouched>, from
# stamp_marker_finish, tells why the run left no marker, when it did not.
function(stamp_explain_end last_id id from kept unvouched)
  stamp_explain_git()
  tovaro_quil_short_id(short_id "${id}")
  if(kept)
    set(found "an earlier stamp kept, ${short_id}, as Git failed")
  elseif(NOT from MATCHES "^Git")
    set(found "${short_id} from ${from}")
  elseif(id STREQUAL last_id)
    set(found "HEAD held at ${short_id}")
  else()
    set(found "HEAD moved to ${short_id}")
  endif()
  message(STATUS "stamp explain: ${found}")
  if(NOT unvouched STREQUAL "")
    set(why_unvouched_unwatchable "Git's refs are not where this build looks")
    set(why_unvouched_unlinked "a watched file has no link")
    set(why_unvouched_clock "the clock did not move past the run's start")
    set(why_unvouched_changed "a watched file changed while it ran, or in its second")
    set(why_unvouched_whole_seconds "whole-second times, the marker's too")
    string(REPLACE " " "_" unvouched "${unvouched}")
    message(STATUS "stamp explain: no marker left, so the next build stamps again: "
                   "${why_unvouched_${unvouched}}")
  endif()
endfunction()
