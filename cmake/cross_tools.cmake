# What a cross build needs, printed by its toolchain file run as a script
# (`cmake -P <toolchain file>`), which includes this: a line each as
# <Debian package>:<program>, for each <tool> in `tools`, from <tool>_package
# and <tool>_names (the program that it finds, or else the first it looks
# for). tests/install-deps.sh installs the packages, and the tests look for
# the programs.
foreach(tool IN LISTS tools)
  find_program(${tool}_found NAMES ${${tool}_names} NO_CACHE)
  list(GET ${tool}_names 0 program)
  if(${tool}_found)
    cmake_path(GET ${tool}_found FILENAME program)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${${tool}_package}:${program}")
endforeach()
