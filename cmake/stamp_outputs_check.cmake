# Run by Make before each build of build_info: when a file that the stamp
# writes is missing (removed by hand or by a clean script), removes the
# marker, so that this build stamps again and writes it anew. Ninja needs no
# such step: it runs the stamp itself when one of its outputs is missing.
#
#   cmake -D MARKER=<marker> -D OUTPUTS=<the stamp's files, a list>
#         -P stamp_outputs_check.cmake
cmake_minimum_required(VERSION 3.25)
foreach(output IN LISTS OUTPUTS)
  if(NOT EXISTS "${output}")
    file(REMOVE "${MARKER}")
    break()
  endif()
endforeach()
