# Builds of a throw-away repository holding a copy of the project, with real
# CMake and Git: the stamped values, rebuilds after a commit and without one,
# which repository Git is asked about, and what happens when Git fails.
#   build_from_git.sh <case> [generator]
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

repo=$work/repo
out=$work/build
new_repo "$repo"

case $1 in
rebuilds)
  # The builder's locale and time zone must not show in the date.
  lang=C.UTF-8
  if locale -a 2>/dev/null | grep -qi '^de_DE.utf-\?8$'; then
    lang=de_DE.UTF-8
  else
    echo "note: no de_DE.UTF-8 locale here; the date is checked under $lang only"
  fi
  export LC_ALL=$lang TZ=Asia/Tokyo

  configure "$repo" "$out"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"

  # A new commit is picked up by a plain build and costs one compile and one
  # link: main.cpp's object stays as it was.
  before=$(build_outputs "$out")
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"
  after=$(build_outputs "$out")
  expect_eq "main.cpp's object after a commit" "$(grep main <<<"$before")" "$(grep main <<<"$after")"
  [[ $(grep build_info <<<"$before") != $(grep build_info <<<"$after") ]] ||
    fail "build_info was not recompiled after a commit"

  # With nothing changed, nothing is compiled or linked.
  sleep 1
  build "$out"
  expect_eq "outputs of a build with nothing changed" "$after" "$(build_outputs "$out")"

  # A checkout of another commit, and a commit onto a branch whose ref was
  # packed, are picked up too.
  git -C "$repo" checkout -q --detach HEAD~1
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"
  git -C "$repo" checkout -q main
  git -C "$repo" pack-refs --all
  commit "$repo" "2025-05-05T05:05:05+00:00"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "Mon May 05 05:05:05 2025"
  ;;
own-repository)
  # A build started with Git pointed at another repository, as from a Git
  # hook, still stamps its own commit.
  other=$work/other
  git init -q "$other"
  commit "$other" "2020-06-06T06:06:06+00:00"
  configure "$repo" "$out"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  GIT_DIR=$other/.git GIT_WORK_TREE=$other GIT_INDEX_FILE=$other/.git/index build "$out"
  expect_tool "$out" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"

  # A tree without Git data inside another repository is not that
  # repository's commit: the configure step stops.
  copy_project "$other/unpacked"
  ! configure "$other/unpacked" "$work/nested" 2>/dev/null || fail "a nested tree was stamped"
  expect_in "$work/configure.log" "Cannot tell which commit"

  # A linked worktree (.git is a file there) and a shallow clone.
  git -C "$repo" worktree add -q --detach "$work/worktree" HEAD~1
  configure "$work/worktree" "$work/worktree-build"
  build "$work/worktree-build"
  expect_tool "$work/worktree-build" "$(head_id "$work/worktree")" "$first_date"

  git clone -q --depth 1 "file://$repo" "$work/shallow"
  configure "$work/shallow" "$work/shallow-build"
  build "$work/shallow-build"
  expect_tool "$work/shallow-build" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"
  ;;
git-fails)
  # Without Git and without an earlier build the configure step stops and
  # says how to go on.
  ! configure "$repo" "$work/no-git" -D GIT_EXECUTABLE=/nonexistent/git 2>/dev/null ||
    fail "configured without Git"
  expect_in "$work/configure.log" "Cannot tell which commit"
  expect_in "$work/configure.log" "TOVARO_QUIL_REVISION_ID"

  # After a good build, a Git that fails leaves the earlier values in place,
  # with a warning that carries Git's own message.
  configure "$repo" "$out"
  build "$out"
  configure "$repo" "$out" -D GIT_EXECUTABLE=/nonexistent/git
  expect_in "$work/configure.log" "Keeping the commit stamped by an earlier build"
  build "$out"
  expect_in "$work/build.log" "Keeping the commit stamped by an earlier build"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"

  if [[ $(id -u) == 0 ]]; then
    # Git refuses a tree that another user owns, as with a `sudo` install
    # after building as yourself and committing since.
    configure "$repo" "$out" -D GIT_EXECUTABLE="$(command -v git)"
    build "$out"
    stamped=$(head_id "$repo")
    commit "$repo" "2024-01-02T03:04:05+09:00"
    chown -R nobody "$repo"
    build "$out"
    expect_in "$work/build.log" "dubious ownership"
    expect_tool "$out" "$stamped" "$first_date"
  else
    echo "note: not root, so the test of a tree owned by another user is left out"
  fi
  ;;
*) fail "no test case $1" ;;
esac
