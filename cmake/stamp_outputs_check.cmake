# Run by Make before each build of build_info: when a file that the stamp
# writes is missing (removed by hand or by a clean script), removes the
# marker, so that this build stamps again and writes it anew. Ninja needs no
# such step: it runs the stamp itself when one of its outputs is missing.
#
#   cmake -D MARKER=<marker> -D OUTPUT=<stamped_values.cpp> [-D RESOURCE_OUTPUT=<rc>]
#         -D RECORD=<revision record> -P stamp_outputs_check.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${OUTPUT}" OR NOT EXISTS "${RECORD}"
   OR (RESOURCE_OUTPUT AND NOT EXISTS "${RESOURCE_OUTPUT}"))
  file(REMOVE "${MARKER}")
endif()
