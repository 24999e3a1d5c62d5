# The project inside a bigger build, with real CMake and Git: a throw-away
# superproject that has targets of its own named dist and build_info, and a
# program that links tovaro-quil::build_info and prints RevisionId().
#   embedding_test.sh <submodule|fetchcontent>
source "$(dirname "$0")/test_lib.sh"
source "$(dirname "$0")/build_lib.sh"

upstream=$work/upstream
new_repo "$upstream"
super=$work/super
out=$work/super-build
mkdir -p "$super"

# super_project <lines that bring in the project>: writes the superproject.
super_project() {
  cat >"$super/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(super LANGUAGES CXX)
$1
# The superproject's own targets, named as the project's could have been.
add_custom_target(dist COMMAND "\${CMAKE_COMMAND}" -E echo "the superproject's dist")
add_library(build_info INTERFACE)
add_executable(show show.cpp)
target_link_libraries(show PRIVATE tovaro-quil::build_info build_info)
EOF
  cat >"$super/show.cpp" <<'EOF'
#include "build_info.h"

#include <cstdio>

int main() { std::printf("%s\n", RevisionId()); }
EOF
}

# expect_shows <repository>: the superproject's program prints its HEAD.
expect_shows() {
  local id
  id=$(head_id "$1")
  expect_eq "RevisionId() in the superproject" "${id:0:8}" "$("$out/show")"
}

case $1 in
submodule)
  super_project "add_subdirectory(extern/tovaro-quil)"
  git init -q "$super"
  git -C "$super" -c protocol.file.allow=always submodule add -q "$upstream" extern/tovaro-quil
  commit "$super" "2020-06-06T06:06:06+00:00"
  configure "$super" "$out"
  # The submodule as added, after a commit in it, and after a checkout of
  # another commit in it: a plain build shows its HEAD, and a build after that
  # does nothing.
  sub=$super/extern/tovaro-quil
  moves=(
    "true"
    "echo changed >>README.md && commit . 2024-01-02T03:04:05+09:00"
    "git checkout -q --detach HEAD~1"
  )
  for move in "${moves[@]}"; do
    (cd "$sub" && eval "$move") || fail "[$move] failed"
    build "$out"
    expect_shows "$sub"
    expect_noop "$out"
  done
  ;;
fetchcontent)
  super_project "include(FetchContent)
FetchContent_Declare(tovaro-quil GIT_REPOSITORY \"file://$upstream\" GIT_TAG $(head_id "$upstream"))
FetchContent_MakeAvailable(tovaro-quil)"
  configure "$super" "$out"
  build "$out"
  expect_shows "$upstream"
  ;;
*) fail "no test case $1" ;;
esac
