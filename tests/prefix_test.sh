# Every function and macro that the configure step defines carries the
# project's prefix, tovaro_quil_: CMake commands are global, so an unprefixed
# one could replace a superproject's, or be replaced by it. The files checked
# are this tree's files that a configure of it runs, with the tests on, as
# CMake's trace tells; a definition in a branch not taken there counts too.
# Scripts that run in processes of their own (cmake -P) are not among them.
# A fixture with unprefixed ones shows that they are found.
#   prefix_test.sh <generator> <make program> [toolchain file]
source "$(dirname "$0")/test_lib.sh"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
generator=$1 make_program=$2 toolchain=${3:-}
[[ -z ${TEST_CXX:-} ]] || export CXX=$TEST_CXX

# unprefixed <source> <build> [cmake options]: configures <source> in <build>
# with a trace, and prints each function and macro without the prefix that
# a file of <source> which the configure ran defines, as "<file>:<line>:
# <name>", the file relative to <source>.
unprefixed() {
  local src=$1 build=$2 file
  shift 2
  cmake -S "$src" -B "$build" -G "$generator" -D "CMAKE_MAKE_PROGRAM=$make_program" "$@" \
    --trace-format=json-v1 --trace-redirect="$build.trace" >"$build.log" 2>&1 ||
    fail "configuring $src failed: $(cat "$build.log")"
  sed -n 's/.*"file" *: *"\([^"]*\)".*/\1/p' "$build.trace" | sort -u | while IFS= read -r file; do
    # CMake's own modules are not the tree's, also where CMake is unpacked
    # inside it (as CI unpacks the newer ones into build/).
    [[ $file == "$src"/* && $file != "$build"/* && $file != */share/cmake*/Modules/* ]] || continue
    awk -v file="${file#"$src"/}" '
      match($0, /^[ \t]*([Ff][Uu][Nn][Cc][Tt][Ii][Oo][Nn]|[Mm][Aa][Cc][Rr][Oo])[ \t]*\([ \t]*[^ \t)]+/) {
        name = substr($0, 1, RLENGTH)
        sub(/.*\([ \t]*/, "", name)
        if (tolower(name) !~ /^tovaro_quil_/)
          print file ":" NR ": " name
      }' "$file"
  done
}

# The fixture: a project whose configure defines commands in its own files,
# some unprefixed, among them one in a branch not taken; and a script that it
# runs with cmake -P, whose command is that process's alone.
fixture=$work/fixture
mkdir -p "$fixture/cmake" "$fixture/sub"
cat >"$fixture/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES NONE)
include(cmake/helpers.cmake)
add_subdirectory(sub)
function(tovaro_quil_fine)
endfunction()
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/script.cmake"
                COMMAND_ERROR_IS_FATAL ANY)
CMAKE
cat >"$fixture/cmake/helpers.cmake" <<'CMAKE'
macro(Quoted value)
endmacro()
  FUNCTION( TOVARO_QUIL_upper )
  ENDFUNCTION()
function(tovaro_quilcheck)
endfunction()
CMAKE
cat >"$fixture/sub/CMakeLists.txt" <<'CMAKE'
if(FALSE)
  function(only_elsewhere)
  endfunction()
endif()
CMAKE
printf '%s\n' 'function(script_only)' 'endfunction()' >"$fixture/cmake/script.cmake"
expect_eq "the fixture's unprefixed commands" "cmake/helpers.cmake:1: Quoted
cmake/helpers.cmake:5: tovaro_quilcheck
sub/CMakeLists.txt:2: only_elsewhere" "$(unprefixed "$fixture" "$work/fixture-build")"

# This tree, configured as its suite is, with values from a packager so that
# no Git is asked.
options=(-D BUILD_TESTING=ON -D TOVARO_QUIL_REVISION_ID=0123456789abcdef0123456789abcdef01234567
  -D TOVARO_QUIL_REVISION_TIME=1425564725)
[[ -z $toolchain ]] || options+=(-D "CMAKE_TOOLCHAIN_FILE=$toolchain")
expect_eq "unprefixed commands of the configure step" "" "$(unprefixed "$source_dir" "$work/build" "${options[@]}")"
