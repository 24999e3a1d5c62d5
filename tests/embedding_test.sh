# The project inside a bigger build, with real CMake and Git: a throw-away
# superproject that has targets of its own named dist and build_info, and a
# program that prints RevisionId() through a shared library of its own, which
# links tovaro-quil::build_info. The
# project comes in as a submodule, through FetchContent, as a copy committed
# to the superproject's repository (vendored), by `git subtree add --squash`,
# or as a copy that the repository around it does not hold (untracked).
#   embedding_test.sh <submodule|fetchcontent|vendored|subtree|untracked> [generator]
# TEST_GIT names the Git to use, TEST_REF_FORMAT the ref store of the
# superproject's repository (files or reftable).
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

ref_format=${TEST_REF_FORMAT:-files}
init_options=()
if [[ $ref_format != files ]]; then
  git_makes --ref-format="$ref_format" || skip machine "$(git --version) cannot make $ref_format repositories"
  init_options=(--ref-format="$ref_format")
fi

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
add_library(revision SHARED revision.cpp)
target_link_libraries(revision PRIVATE tovaro-quil::build_info build_info)
add_executable(show show.cpp)
target_link_libraries(show PRIVATE revision)
EOF
  cat >"$super/revision.cpp" <<'EOF'
#include "build_info.h"

const char* ShownRevision() { return RevisionId(); }
EOF
  cat >"$super/show.cpp" <<'EOF'
#include <cstdio>

const char* ShownRevision();

int main() { std::printf("%s\n", ShownRevision()); }
EOF
}

# expect_shows <repository> [build]: the superproject's program, of $out or
# of <build>, prints its HEAD.
expect_shows() {
  local id
  id=$(head_id "$1")
  expect_eq "RevisionId() in the superproject" "${id:0:8}" "$("${2:-$out}/show")"
}

# build_and_show <repository> <build>: a plain build of <build> makes the
# superproject's program print HEAD of <repository>, and a build after that
# does nothing.
build_and_show() {
  build "$2"
  expect_shows "$1" "$2"
  expect_noop "$2"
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
    step "$move, in the submodule"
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
vendored | subtree)
  # The project's files in the superproject's own repository, copied in and
  # committed or added by `git subtree add --squash`: the superproject's
  # commit, the one they came in with, is stamped, and the configure step
  # says whose it is. Every move of the superproject's HEAD, a `git subtree
  # pull` too, is picked up by the next plain build, and a build after that
  # does nothing.
  if [[ $1 == subtree ]] && ! grep -qF "git subtree add" <<<"$(git subtree -h 2>&1)"; then
    skip machine "$(git --version) has no git subtree"
  fi
  super_project "add_subdirectory(third_party/tq)"
  git init -q "${init_options[@]}" "$super"
  git -C "$super" symbolic-ref HEAD refs/heads/main
  if [[ $1 == vendored ]]; then
    copy_project "$super/third_party/tq"
    commit "$super" "2020-06-06T06:06:06+00:00"
  else
    commit "$super" "2020-06-06T06:06:06+00:00"
    git -C "$super" subtree add -q --squash --prefix=third_party/tq "$upstream" main >/dev/null
  fi
  configure "$super" "$out"
  expect_in "$work/configure.log" "(from Git, the repository at $(cd "$super" && pwd -P))"
  moves=(
    "true"
    "echo changed >>third_party/tq/README.md && commit . 2024-01-02T03:04:05+09:00"
    "echo '// changed' >>show.cpp && commit . 2024-01-03T03:04:05+09:00"
    "git checkout -q --detach HEAD~1"
    "git checkout -q -b topic main && git commit -q --allow-empty -m topic"
    "git pack-refs --all && git commit -q --allow-empty -m packed"
  )
  [[ $1 != subtree ]] ||
    moves+=("echo more >>'$upstream/CHANGELOG.md' && commit '$upstream' 2025-05-05T05:05:05Z && git subtree pull -q --squash --prefix=third_party/tq '$upstream' main -m pulled >/dev/null")
  for move in "${moves[@]}"; do
    step "$move"
    (cd "$super" && eval "$move") || fail "[$move] failed"
    build_and_show "$super" "$out"
  done
  [[ $1 == vendored ]] || exit 0

  # The superproject's library and the project's program each carry the
  # stamp's rule: a parallel build after a commit stamps once, not twice at
  # once.
  step "a parallel build after a commit"
  git -C "$super" commit -q --allow-empty -m parallel
  cmake --build "$out" -j 4 >"$work/build.log" 2>&1 || fail "the parallel build failed: $(cat "$work/build.log")"
  stamps=$(grep -c "Stamping the build information" "$work/build.log" || true)
  expect_eq "stamps of a parallel build after a commit" 1 "$stamps"
  expect_shows "$super"
  expect_noop "$out"

  # From a linked worktree of the superproject, whose .git is a file: its own
  # HEAD.
  side=$work/side
  git -C "$super" worktree add -q -b side "$side" main
  configure "$side" "$work/side-build"
  expect_in "$work/configure.log" "(from Git, the repository at $(cd "$side" && pwd -P))"
  for move in "true" "git commit -q --allow-empty -m side"; do
    step "$move, in a linked worktree"
    (cd "$side" && eval "$move") || fail "[$move] failed"
    build_and_show "$side" "$work/side-build"
  done

  # A Git that fails after a good build: the commit stamped stands in while
  # the superproject's HEAD is where it was, and not after a commit there.
  # (The worktree's commit has rewritten a reftable store's tables, which the
  # build first sees to.)
  step "a Git that fails after a good build"
  build_and_show "$super" "$out"
  configure "$super" "$out" -D GIT_EXECUTABLE=/nonexistent/git
  expect_configured "$(head_id "$super")" "$(head_date "$super")" "an earlier build"
  git -C "$super" commit -q --allow-empty -m "while Git fails"
  expect_stop "HEAD may have moved since" build "$out"

  # A repository made in a folder between the tree and the top, which Git
  # now finds first, and that repository removed again: each is picked up
  # by the next plain build.
  step "a repository made between the tree and the top, and removed"
  configure "$super" "$out"
  build_and_show "$super" "$out"
  real_super=$(cd "$super" && pwd -P)
  git init -q "$super/third_party"
  expect_stop "lies inside the Git repository at $real_super/third_party but is not part of it" build "$out"
  rm -rf "$super/third_party/.git"
  build_and_show "$super" "$out"

  # The tree taken out of the superproject's commit, its files left on disk:
  # no longer part of it.
  step "the tree taken out of the superproject's commit"
  git -C "$super" rm -r -q --cached third_party/tq
  git -C "$super" commit -q -m "without the tree"
  expect_stop "lies inside the Git repository at $real_super but is not part of it" build "$out"
  ;;
untracked)
  # A copy inside a repository whose HEAD does not hold it, as in a home
  # folder kept in Git: never added, added but not committed, and in a
  # repository with no commit yet. The configure step stops, names the
  # repository, says that the tree is not part of it and gives the ways out.
  # <repository around it>|<what is done to it after the copy>|<what the message says of HEAD>
  table=(
    "$work/home|true|holds no src/tq/CMakeLists.txt"
    "$work/staged|git add src/tq|holds no src/tq/CMakeLists.txt"
    "$work/fresh|true|HEAD there names no commit"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r around change head <<<"$row"
    step "inside $around, after [$change]"
    git init -q "${init_options[@]}" "$around"
    [[ $around == "$work/fresh" ]] || { echo notes >"$around/notes" && commit "$around" "2020-06-06T06:06:06+00:00"; }
    copy_project "$around/src/tq"
    (cd "$around" && eval "$change") || fail "[$change] failed"
    expect_stop "lies inside the Git repository at $(cd "$around" && pwd -P) but is not part of it" \
      configure "$around/src/tq" "$around-build"
    for text in "$head" "release tarball" "-D TOVARO_QUIL_REVISION_ID=" "-D TOVARO_QUIL_REVISION_TIME="; do
      expect_in "$work/configure.log" "$text"
    done
  done
  ;;
*) fail "no test case $1" ;;
esac
