# Cross-compiles for 64-bit Arm Linux (aarch64) with Debian's aarch64-linux-gnu
# cross compiler. The programs it builds run here under qemu's user-mode
# emulator, with the cross compiler's dynamic loader (qemu's -L) and C
# library (LD_LIBRARY_PATH), those of /usr/aarch64-linux-gnu that they are
# linked with, rather than Debian's arm64 C library that the system's library
# cache lists once it is installed: a loader and a C library must be of one
# build.
#
# The cross compiler and the emulator are named here and nowhere else. Run as
# a script, `cmake -P <this file>`, it prints what the cross build needs, a
# line each as <Debian package>:<program> (see cmake/cross_tools.cmake).
set(triple aarch64-linux-gnu)
set(compiler_package g++-${triple})
set(compiler_names ${triple}-g++)
set(emulator_package qemu-user)
set(emulator_names qemu-aarch64)
if(CMAKE_SCRIPT_MODE_FILE)
  set(tools compiler emulator)
  include("${CMAKE_CURRENT_LIST_DIR}/../cross_tools.cmake")
  return()
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(CMAKE_CXX_COMPILER NAMES ${compiler_names} REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(QEMU_AARCH64_EXECUTABLE NAMES ${emulator_names})
if(QEMU_AARCH64_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${QEMU_AARCH64_EXECUTABLE};-L;/usr/${triple};-E;LD_LIBRARY_PATH=/usr/${triple}/lib")
endif()
