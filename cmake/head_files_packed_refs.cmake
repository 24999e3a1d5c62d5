# Finding a ref in packed refs of thousands, as Git finds it, without
# reading them whole. Included by head_files.cmake, whose
# _head_files_packed_line it uses, only when it must read such a file, so that
# a stamp that needs none of it does not parse it.

# _head_files_packed_search(<id_var> <packed_refs> <size> <ref>): the object
# name that the file <packed_refs> of <size> bytes, more than one read takes,
# gives <ref>, or "none", read as Git finds it: where the file says that its
# lines are sorted by the ref's name, as Git writes them, by halving the part
# that may hold <ref> until one read takes it, then reading that part; else
# (Git sorts such a file as it reads it) whole.
function(_head_files_packed_search id_var packed_refs size ref)
  set(start 0)
  set(span ${size})
  file(READ "${packed_refs}" head LIMIT 4096)
  if(head MATCHES "^# pack-refs with:[^\n]* sorted [^\n]*\n")
    string(LENGTH "${CMAKE_MATCH_0}" start)
    set(end ${size})
    math(EXPR span "${end} - ${start}")
    # Each look falls in the middle of the part, in a line of it: the line
    # after that one, past a line of a peeled tag's object ("^<object
    # name>"), is a ref's, which tells the half that holds <ref>. A longer
    # line than a look reads leaves the part as it is.
    while(span GREATER 65536)
      math(EXPR middle "${start} + ${span} / 2")
      file(READ "${packed_refs}" look OFFSET ${middle} LIMIT 4096)
      if(NOT look MATCHES "^[^\n]*\n(\\^[^\n]*\n)?(([0-9a-f]+) ([^\n]*)\n)")
        break()
      endif()
      set(id "${CMAKE_MATCH_3}")
      set(name "${CMAKE_MATCH_4}")
      string(LENGTH "${CMAKE_MATCH_0}" past)
      string(LENGTH "${CMAKE_MATCH_2}" length)
      if(name STREQUAL ref)
        set(${id_var} "${id}" PARENT_SCOPE)
        return()
      endif()
      math(EXPR past "${middle} + ${past}")
      string(COMPARE LESS "${name}" "${ref}" below)
      if(below)
        set(start ${past})
      else()
        math(EXPR end "${past} - ${length}")
      endif()
      math(EXPR span "${end} - ${start}")
    endwhile()
  endif()
  file(READ "${packed_refs}" text OFFSET ${start} LIMIT ${span})
  _head_files_packed_line(id "${text}" "${ref}")
  set(${id_var} "${id}" PARENT_SCOPE)
endfunction()
