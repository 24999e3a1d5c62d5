# Which files, read without Git, show that HEAD may have moved: the build
# watches them, and the stamp compares what they say with what they said when
# Git last answered. Included by the stamping script.

# head_files_read(<files_var> <way_var> <refs_var> <source_dir> <store> <git_dir>
#                 <common_dir> <top> [<refs_then>])
# Reads, without Git, the files of the ref store <store> that tell where HEAD
# is, and what leads from the tree <source_dir> to its Git directory through
# <top>, the top of the work tree that source_git_head found: a .git file, a
# linked worktree's commondir, the folder of each symbolic link on the way,
# for a tree inside the work tree each folder from the tree up to the top, and
# the repository's configuration.
# Sets <files_var> to the files whose times change whenever HEAD may have
# moved to another commit, one a line (not a CMake list: a branch's folder may
# hold a semicolon), and <way_var> and <refs_var> to texts that change
# whenever HEAD may have moved: what the files on the way to the refs say
# (their times, and the directories that a .git file and a commondir name),
# and what the refs say. While the way says the same, the Git directory and
# the ref store are those that Git gave. All three are empty when the store,
# or the layout of its refs, is not one this script knows; then every build
# must ask Git again. <refs_then>, what the refs said at the last stamp,
# spares reading again what they still say.
function(head_files_read files_var way_var refs_var source_dir store git_dir common_dir top)
  set(${files_var} "" PARENT_SCOPE)
  set(${way_var} "" PARENT_SCOPE)
  set(${refs_var} "" PARENT_SCOPE)
  if("${git_dir}${common_dir}" MATCHES "\n")
    return()
  endif()
  set(refs_then "")
  if(ARGC GREATER 8)
    set(refs_then "${ARGV8}")
  endif()
  if(store STREQUAL "files")
    _head_files_loose_refs(files state "${git_dir}" "${common_dir}" "${refs_then}")
  elseif(store STREQUAL "reftable")
    # Every ref update rewrites the list of tables: the common one for the
    # branches, a linked worktree's own for its HEAD.
    set(files "${common_dir}/reftable/tables.list\n")
    if(NOT git_dir STREQUAL common_dir)
      string(APPEND files "${git_dir}/reftable/tables.list\n")
    endif()
    _head_files_times(state "${files}")
  else()
    return()
  endif()
  if(files STREQUAL "")
    return()
  endif()
  # What leads from <source_dir> to the Git directory and to each of those
  # files: a .git file (of a linked worktree or a submodule) names the Git
  # directory, and a linked worktree's commondir the common one; rewritten,
  # either may name another, also where its old time is kept (`cp -p`,
  # `rsync -a`), so what they name is kept beside their times. A symbolic
  # link on the way (a `current` link to the tree, a .git that is a link, a
  # link in the path that a .git file names) that is pointed elsewhere
  # changes the folder that holds it, whatever the age of the files that it
  # then leads to. In a tree inside the work tree, that .git is the top's,
  # and a .git made in a folder between them would be found first: each of
  # those folders changes when one is.
  set(way "")
  set(named "")
  set(paths "${source_dir}/.git\n")
  set(dot_git "${source_dir}/.git")
  file(REAL_PATH "${source_dir}" folder)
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
    head_files_named_dir(named_git_dir "${base}" "${dot_git}" "gitdir: ")
    string(APPEND paths "${named_git_dir}\n")
    string(APPEND named "${dot_git} names ${named_git_dir}\n")
    # A linked worktree's Git directory names the worktree back, and `git
    # worktree move` rewrites that when it takes the worktree elsewhere, as
    # it may before it moves another into its place.
    if(EXISTS "${git_dir}/gitdir")
      string(APPEND way "${git_dir}/gitdir\n")
    endif()
  endif()
  head_files_named_dir(common "${git_dir}" "${git_dir}/commondir" "")
  if(EXISTS "${git_dir}/commondir")
    string(APPEND way "${git_dir}/commondir\n")
    string(APPEND named "${git_dir}/commondir names ${common}\n")
  endif()
  string(APPEND paths "${common}\n${files}")
  while(paths MATCHES "^([^\n]*)\n(.*)$")
    set(path "${CMAKE_MATCH_1}")
    set(paths "${CMAKE_MATCH_2}")
    if(NOT path STREQUAL "")
      _head_files_add_link_folders(way "${path}")
    endif()
  endwhile()
  if(way MATCHES "(^|\n)-\n")
    return()
  endif()
  # The repository's configuration says how it keeps its refs: rewritten (as
  # `git refs migrate` does), the files above may no longer be the ones.
  string(APPEND way "${common_dir}/config\n")
  _head_files_times(way_state "${way}")
  string(APPEND way_state "${named}")
  string(PREPEND files "${way}")
  set(${files_var} "${files}" PARENT_SCOPE)
  set(${way_var} "${way_state}" PARENT_SCOPE)
  set(${refs_var} "${state}" PARENT_SCOPE)
endfunction()

# _head_files_text(<text_var> <file>): the text of <file> when it is a file of
# 1 to 8192 bytes (a ref, a .git file), or nothing: a folder, a pipe (which a
# read would wait on), a device or a longer file is none of those.
function(_head_files_text text_var file)
  set(${text_var} "" PARENT_SCOPE)
  if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
    file(SIZE "${file}" size)
    if(size GREATER 0 AND size LESS_EQUAL 8192)
      file(READ "${file}" text)
      set(${text_var} "${text}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# head_files_named_dir(<dir_var> <base> <file> <prefix>): the folder that
# the first line of <file> names after <prefix>, relative to <base> unless
# absolute; empty when <file> names none.
function(head_files_named_dir dir_var base file prefix)
  set(${dir_var} "" PARENT_SCOPE)
  _head_files_text(text "${file}")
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

# _head_files_add_link_folders(<folders_var> <path>): adds to <folders_var>,
# one a line, each folder not yet there that holds a symbolic link on the way
# to the absolute <path>, as the system follows the links; a line "-" when
# they lead round in a circle (more than 40) or through a link whose target
# holds a line break.
function(_head_files_add_link_folders folders_var path)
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

# _head_files_times(<state_var> <files>): "<path> @<time>" for each of the
# files <files>, one a line.
function(_head_files_times state_var files)
  set(state "")
  set(rest "${files}")
  while(rest MATCHES "^([^\n]*)\n(.*)$")
    set(path "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    # file_time's text, without the call: this runs for each watched file.
    file(TIMESTAMP "${path}" time "%s.%f" UTC)
    string(APPEND state "${path} @${time}\n")
  endwhile()
  set(${state_var} "${state}" PARENT_SCOPE)
endfunction()

# _head_files_packed_ref(<line_var> <packed_refs> <ref> <before> <refs_then>)
# The line of the refs' state that tells what the file <packed_refs> gives the
# shared ref <ref> (refs/...): "<packed_refs>: <object name>", or "none" in
# its place when the file names none, <ref> is empty or it is no file to read
# (a pipe, whose size is 0, would make a read wait). A file that one read
# takes (64 KiB) is read whole. A longer one, of thousands of refs, takes
# longer to read than a Git process; its line is "<packed_refs> @<time>
# <size>: <object name>". Git writes the file whole and renames it into
# place: while its time, which keeps fractions of a second, and its size
# are those that <refs_then> gives it after the same <before>, the state
# before that line, it says what it said then and is not read again; else it
# is read as Git reads it. Its time and size are taken before it is read, so
# that a file that takes its place meanwhile has others.
function(_head_files_packed_ref line_var packed_refs ref before refs_then)
  set(${line_var} "${packed_refs}: none" PARENT_SCOPE)
  if(ref STREQUAL "" OR NOT EXISTS "${packed_refs}" OR IS_DIRECTORY "${packed_refs}")
    return()
  endif()
  file(SIZE "${packed_refs}" size)
  if(size EQUAL 0)
    return()
  elseif(size LESS_EQUAL 65536)
    file(READ "${packed_refs}" text)
    _head_files_packed_line(id "${text}" "${ref}")
    set(${line_var} "${packed_refs}: ${id}" PARENT_SCOPE)
    return()
  endif()
  file(TIMESTAMP "${packed_refs}" time "%s.%f" UTC)
  set(line "${packed_refs} @${time} ${size}: ")
  if(NOT time MATCHES "[.]0+$")
    string(FIND "${refs_then}" "${before}${line}" at)
    if(at EQUAL 0)
      string(LENGTH "${before}${line}" length)
      string(SUBSTRING "${refs_then}" ${length} -1 then)
      if(then MATCHES "^([0-9a-f]+|none)\n$")
        set(${line_var} "${line}${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/head_files_packed_refs.cmake")
  _head_files_packed_search(id "${packed_refs}" ${size} "${ref}")
  set(${line_var} "${line}${id}" PARENT_SCOPE)
endfunction()

# _head_files_packed_line(<id_var> <text> <ref>): the object name that the
# lines <text> of packed refs, from the start of one, give <ref>, on a line
# "<object name> <ref>" as Git writes it; "none" when they name none.
function(_head_files_packed_line id_var text ref)
  set(${id_var} none PARENT_SCOPE)
  # No ref name holds a space: " <ref>" and the line break end its line alone.
  set(text "\n${text}")
  string(FIND "${text}" " ${ref}\n" at)
  if(at GREATER 0)
    # The object name before it: 40 or 64 hexadecimal digits after a line break.
    set(start 0)
    if(at GREATER 65)
      math(EXPR start "${at} - 65")
    endif()
    math(EXPR length "${at} - ${start}")
    string(SUBSTRING "${text}" ${start} ${length} line)
    if(line MATCHES "\n([0-9a-f]+)$")
      set(${id_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# _head_files_loose_refs(<files_var> <state_var> <git_dir> <common_dir> <refs_then>)
# The files of a loose ref store that tell where HEAD is: for HEAD and each
# symbolic ref that it leads through, to the end of the chain, the ref's file
# where it has one and the folder that holds (or would hold) it; and the
# packed refs. Git writes a ref by renaming a new file into place, and so
# changes the folder's time even where the ref itself is a symbolic link,
# whose own time the build tools never see: they look through it. The state
# is what each ref says (or that it has no file), and what the packed refs
# say of the ref where the chain ends in them (see _head_files_packed_ref,
# which <refs_then> serves). Empty when the chain takes a form Git does not
# write.
function(_head_files_loose_refs files_var state_var git_dir common_dir refs_then)
  set(files "")
  set(state "")
  set(path "${git_dir}/HEAD")
  # The ref that the packed refs may hold, were <path> not there: none for
  # HEAD and a worktree's own refs, which are never packed.
  set(packable "")
  # Git reads at most five refs from HEAD to the commit: HEAD, three
  # symbolic refs and the branch.
  foreach(level RANGE 4)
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
      _head_files_text(ref "${path}")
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
      # Packed, or not made yet: the folder shows when it is written loose,
      # the packed refs when they are written again. The state is what they
      # say of the ref.
      string(APPEND state "${path} (no file)\n")
      set(packed_refs "${common_dir}/packed-refs")
      if(EXISTS "${packed_refs}")
        string(APPEND files "${packed_refs}\n")
      endif()
      _head_files_packed_ref(line "${packed_refs}" "${packable}" "${state}" "${refs_then}")
      string(APPEND state "${line}\n")
      set(${files_var} "${files}" PARENT_SCOPE)
      set(${state_var} "${state}" PARENT_SCOPE)
      return()
    endif()
    # A worktree keeps these refs of its own; every other ref is shared.
    if(ref MATCHES "^refs/(bisect|worktree|rewritten)/")
      set(path "${git_dir}/${ref}")
      set(packable "")
    else()
      set(path "${common_dir}/${ref}")
      set(packable "${ref}")
    endif()
  endforeach()
  # A chain longer than Git follows, or a link that leads out of the refs:
  # nothing is set.
  set(${files_var} "" PARENT_SCOPE)
  set(${state_var} "" PARENT_SCOPE)
endfunction()
