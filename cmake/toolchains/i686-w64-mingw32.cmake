# Cross-compiles for 32-bit x86 Windows with Debian's mingw-w64 toolchain.
# The programs it builds run here under Wine, each build tree with a Wine
# prefix of its own.
#
# The cross compilers are named here and nowhere else. Run as a script,
# `cmake -P <this file>`, it prints what the cross build needs, a line each as
# <Debian package>:<program> (see cmake/cross_tools.cmake).
set(triple i686-w64-mingw32)
# The win32-threads flavour needs no threading DLL beside the program.
set(compiler_package g++-mingw-w64-i686-win32)
set(compiler_names ${triple}-g++-win32 ${triple}-g++)
set(windres_package binutils-mingw-w64-i686)
set(windres_names ${triple}-windres)
if(CMAKE_SCRIPT_MODE_FILE)
  set(tools compiler windres)
  include("${CMAKE_CURRENT_LIST_DIR}/../cross_tools.cmake")
  return()
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_SYSTEM_VERSION 6.0)

find_program(CMAKE_CXX_COMPILER NAMES ${compiler_names} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${windres_names} REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Wine's menu builder is off: setting up the prefix then writes no menu
# entries or file types for the desktop into the user's home.
find_program(WINE_EXECUTABLE wine)
if(WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all"
      "WINEDLLOVERRIDES=winemenubuilder.exe=d;${WINE_EXECUTABLE}")
endif()
