# The revision record, build_info.revision: what the last stamp of a build
# tree found, for the release archives and for the next stamp. The stamp
# writes and reads it here alone (CPack reads the revision, its first two
# lines, with revision_check.cmake); its lines are
#
#   <id>                          the commit stamped, and its committer time:
#   <time>                        a revision as revision_check.cmake reads it
#   store <ref store>             where HEAD was, when the stamp can vouch
#   git-dir <Git directory>       for it: the layout that Git gave (the ref
#   common-dir <common directory> store, the repository's own and common
#   work-tree <top of work tree>  Git directories, the top of the work tree)
#   <way>                         and what the Git files that tell where HEAD
#   refs                          is said, as head_files_read reads them:
#   <refs>                        those on the way to the refs, a line
#                                 "refs", and the refs
#
# The lines after the revision are left out when the stamp cannot vouch for
# them: while the files read again say the same, HEAD is where it was.
# Included by the stamping script after revision_check.cmake,
# file_update.cmake and head_files.cmake. Its functions return their results
# with return(PROPAGATE), which needs the policies of CMake 3.25.
cmake_policy(VERSION 3.25)

# stamp_record_where(<where_var> <store> <git_dir> <common_dir> <top> <way> <refs>)
# Sets <where_var> to the lines of the record after the revision.
function(stamp_record_where where_var store git_dir common_dir top way refs)
  string(CONCAT ${where_var} "store ${store}\ngit-dir ${git_dir}\ncommon-dir ${common_dir}\n"
                             "work-tree ${top}\n${way}refs\n${refs}")
  return(PROPAGATE ${where_var})
endfunction()

# stamp_record_write(<record> <id> <time> <where>)
# Keeps the revision <id> of <time> in the file <record>, and <where>
# (stamp_record_where's lines, or nothing) after it.
function(stamp_record_write record id time where)
  file_update("${record}" "${id}\n${time}\n${where}")
endfunction()

# stamp_record_holds(<holds_var> <record> <id> <time>)
# Sets <holds_var> to whether the file <record> keeps the revision <id> of
# <time>.
function(stamp_record_holds holds_var record id time)
  set(${holds_var} FALSE)
  if(EXISTS "${record}")
    file(READ "${record}" text LIMIT 256)
    string(FIND "${text}" "${id}\n${time}\n" at)
    if(at EQUAL 0)
      set(${holds_var} TRUE)
    endif()
  endif()
  return(PROPAGATE ${holds_var})
endfunction()

# stamp_recorded_head(<prefix> <record> <source_dir>)
# Reads the record of the last stamp of the tree <source_dir>, <record>, and
# whether HEAD is provably still at its commit: what the Git files that told
# where HEAD was say now, read without Git, against what they said then. Sets
#   <prefix>_held     "yes" when they say the same; "moved" when only the refs
#                     say something else, so that HEAD is in the same
#                     repository with the same ref store; "same" when those
#                     refs still lead to the recorded commit by its object
#                     name (a branch made or packed there); "changed" when what
#                     leads to the refs says something else too; "unknown"
#                     when the record keeps no such files; "none" when it
#                     holds no valid revision (<prefix>_error says why)
#   <prefix>_id, <prefix>_time    the recorded commit and its time
#   <prefix>_git_dir, <prefix>_common_dir, <prefix>_top
#                     the Git directory, the common Git directory and the top
#                     of the work tree that the record names
#   <prefix>_watched, <prefix>_where
#                     for "yes", "same" and "moved": the files to watch, one
#                     a line, and the record's lines after the revision as
#                     they stand now (see head_files_read)
function(stamp_recorded_head prefix record source_dir)
  set(results held id time git_dir common_dir top watched where error)
  list(TRANSFORM results PREPEND "${prefix}_")
  foreach(result IN LISTS results)
    set(${result} "")
  endforeach()
  set(${prefix}_held none)
  set(text "")
  if(EXISTS "${record}")
    file(READ "${record}" text)
  endif()
  tovaro_quil_parse_revision("${text}" "${record}" ${prefix}_id ${prefix}_time ${prefix}_error)
  if(${prefix}_error)
    return(PROPAGATE ${results})
  endif()
  set(${prefix}_held unknown)
  set(where_regex "^[^\n]*\n[^\n]*\nstore ([^\n]*)\ngit-dir ([^\n]*)\ncommon-dir ([^\n]*)\n")
  if(NOT text MATCHES "${where_regex}work-tree ([^\n]*)\n(.*)$")
    return(PROPAGATE ${results})
  endif()
  set(store "${CMAKE_MATCH_1}")
  set(git_dir "${CMAKE_MATCH_2}")
  set(common_dir "${CMAKE_MATCH_3}")
  set(top "${CMAKE_MATCH_4}")
  set(state "${CMAKE_MATCH_5}")
  set(${prefix}_git_dir "${git_dir}")
  set(${prefix}_common_dir "${common_dir}")
  set(${prefix}_top "${top}")
  # The way to the refs ends at the line "refs": a record of an earlier
  # version has none.
  string(FIND "\n${state}" "\nrefs\n" way_end)
  if(way_end EQUAL -1)
    set(${prefix}_held changed)
    return(PROPAGATE ${results})
  endif()
  string(SUBSTRING "${state}" 0 ${way_end} way_then)
  math(EXPR refs_start "${way_end} + 5")
  string(SUBSTRING "${state}" ${refs_start} -1 refs_then)
  head_files_read(watched way refs "${source_dir}" "${store}" "${git_dir}" "${common_dir}"
                  "${top}" "${refs_then}")
  if(watched STREQUAL "" OR NOT way STREQUAL way_then)
    set(${prefix}_held changed)
    return(PROPAGATE ${results})
  endif()
  if(refs STREQUAL refs_then)
    set(${prefix}_held yes)
  elseif(refs MATCHES ": ([0-9a-f]+)\n$" AND CMAKE_MATCH_1 STREQUAL ${prefix}_id)
    # Rewritten, packed or a new branch: the refs lead to the same commit.
    set(${prefix}_held same)
  else()
    set(${prefix}_held moved)
  endif()
  set(${prefix}_watched "${watched}")
  stamp_record_where(${prefix}_where "${store}" "${git_dir}" "${common_dir}" "${top}" "${way}"
                     "${refs}")
  return(PROPAGATE ${results})
endfunction()
