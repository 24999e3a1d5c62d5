# The helper files of the stamping script, stamp_build_info.cmake: those it
# includes as it starts, in this order, and those it includes only when it
# needs them (when it asks Git, when it reads packed refs of thousands, when
# Git failed or does not hold the tree, and when it is to explain itself).
# The build names them all, with the script and this file, as inputs of the
# stamp, so that an edit of any of them stamps again. Included by the script
# and by build_info/build_info.cmake.
set(tovaro_quil_stamp_helpers "")
foreach(name IN ITEMS revision_check file_times file_update stamp_marker head_files stamp_record)
  list(APPEND tovaro_quil_stamp_helpers "${CMAKE_CURRENT_LIST_DIR}/${name}.cmake")
endforeach()
set(tovaro_quil_stamp_helpers_on_demand "")
foreach(name IN ITEMS source_git source_git_head head_files_packed_refs stamp_earlier_revision
                     stamp_explain)
  list(APPEND tovaro_quil_stamp_helpers_on_demand "${CMAKE_CURRENT_LIST_DIR}/${name}.cmake")
endforeach()
