# Before CPack installs the program for a release archive: it must be built
# from what a stamp of the tree writes now, the commit that the tree is at.
# With Makefiles CPack has just built the tree; with Ninja it builds nothing,
# and right after a commit the program is the previous commit's, right after
# configuring there is none. A build from here could run beside the build
# that runs cpack itself (the package target), in the same tree, so the check
# stops instead and names the command that builds. The stamping script runs
# as configure runs it, with its files in a folder of its own, and what it
# writes is held against the stamped source, which the program must not be
# older than. Included by the install step when CPack runs it.
include("${CMAKE_CURRENT_LIST_DIR}/revision_check.cmake")

# tovaro_quil_check_packed_program(<tree> <program> <source> <record> <stamp>...)
# Stops unless <program> of the build tree <tree> is not older than the
# stamped source <source>, which holds what the stamp writes now. <record> is
# the record of the last stamp, <stamp> the stamp's command as configure runs
# it.
function(tovaro_quil_check_packed_program tree program source record)
  string(RANDOM LENGTH 12 suffix)
  cmake_path(GET record PARENT_PATH folder)
  set(scratch "${folder}/packing-${suffix}")
  file(MAKE_DIRECTORY "${scratch}")
  # When Git fails, the stamp lets the record's commit stand in while it is
  # provably still HEAD's, as in a build.
  if(EXISTS "${record}")
    file(COPY_FILE "${record}" "${scratch}/build_info.revision")
  endif()
  # Of two definitions of a name the later wins: the stamp writes into the
  # scratch folder alone, and no Windows resource. What it says, as configure
  # would, is shown only when it fails.
  set(stamp ${ARGN})
  list(FIND stamp -P script_at)
  list(INSERT stamp ${script_at} -D "OUTPUT=${scratch}/stamped_values.cpp" -D
       "RECORD=${scratch}/build_info.revision" -D "RESOURCE_OUTPUT=")
  execute_process(
    COMMAND ${stamp}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE error)
  set(now "")
  if(result EQUAL 0)
    file(READ "${scratch}/stamped_values.cpp" now)
  endif()
  tovaro_quil_read_revision("${scratch}/build_info.revision" "" now_id now_time now_error)
  file(REMOVE_RECURSE "${scratch}")
  set(built "")
  if(EXISTS "${source}")
    file(READ "${source}" built)
  endif()

  set(cannot "Cannot pack the program ${program}")
  if(NOT result EQUAL 0)
    # The script's own error, as configure shows it.
    message(NOTICE "${error}")
    message(FATAL_ERROR "${cannot}: the build information cannot be stamped: see the error "
                        "above.")
  endif()
  set(reason "")
  if(NOT built STREQUAL now)
    tovaro_quil_read_revision("${record}" "" built_id built_time built_error)
    tovaro_quil_short_id(built_id "${built_id}")
    tovaro_quil_short_id(now_id "${now_id}")
    if(NOT built_id STREQUAL now_id)
      set(reason "it was stamped with commit ${built_id}, and the tree is at commit ${now_id} now")
    else()
      set(reason "its build information has changed since it was stamped")
    endif()
  elseif(NOT EXISTS "${program}")
    set(reason "it has not been built")
  elseif(NOT "${program}" IS_NEWER_THAN "${source}")
    set(reason "it was built before its build information was last stamped")
  endif()
  if(NOT reason STREQUAL "")
    message(FATAL_ERROR "${cannot}: ${reason}.\nBuild the tree first, `cmake --build \"${tree}\"`, "
                        "or pack with `cmake --build \"${tree}\" --target package`, which builds "
                        "before it packs.")
  endif()
endfunction()
