# The helper files that the stamping script, stamp_build_info.cmake, includes.
# The build names them, with the script and this file, as inputs of the
# stamp, so that an edit of any of them stamps again. Included by the script
# and by build_info/CMakeLists.txt.
set(tovaro_quil_stamp_helpers "")
foreach(name IN ITEMS revision file_times file_update stamp_marker source_git
                     source_git_head_files)
  list(APPEND tovaro_quil_stamp_helpers "${CMAKE_CURRENT_LIST_DIR}/${name}.cmake")
endforeach()
