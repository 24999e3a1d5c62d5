# Builds of a throw-away repository holding a copy of the project, with real
# CMake and Git: the stamped values, rebuilds after every way that HEAD can
# move and without one, which repository and which commit object Git is asked
# about, and what happens when Git fails.
#   build_from_git.sh <case> [generator]
# TEST_GIT names the Git to use, TEST_REF_FORMAT the ref store of the fixtures
# (files or reftable).
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

ref_format=${TEST_REF_FORMAT:-files}
init_options=()
if [[ $ref_format != files ]]; then
  git_makes --ref-format="$ref_format" || {
    echo "skipped: $(git --version) cannot make $ref_format repositories"
    exit 77
  }
  init_options=(--ref-format="$ref_format")
fi

# Blanks and letters beyond ASCII in both paths.
repo="$work/My Projects/tövaro quil"
out="$work/build dir/é"
new_repo "$repo" "${init_options[@]}"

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
  expect_noop "$out"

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
  expect_noop "$out"

  # Every other way of moving HEAD, each picked up by the next plain build.
  moves=(
    "git commit -q --amend --allow-empty -m amended"
    "git checkout -q --detach HEAD~1"
    "git checkout -q main"
    "git reset -q --hard HEAD~1"
    "git pack-refs --all && git commit -q --allow-empty -m packed"
    "git checkout -q -b topic && git commit -q --allow-empty -m topic"
    "git checkout -q main"
    "git update-ref refs/heads/main refs/heads/topic"
    "git -c core.preferSymlinkRefs=true checkout -q -b symlinked HEAD~1"
    "git -c core.preferSymlinkRefs=true checkout -q topic"
  )
  for move in "${moves[@]}"; do
    (cd "$repo" && eval "$move") || fail "[$move] failed"
    expect_head "$repo" "$out"
  done

  # A linked worktree, on a branch of its own and then detached, has a HEAD of
  # its own; the main checkout's build keeps the main checkout's commit.
  wt="$work/work tree"
  git -C "$repo" worktree add -q -b side "$wt" HEAD~1
  configure "$wt" "$work/wt build"
  expect_head "$wt" "$work/wt build"
  for move in "git commit -q --allow-empty -m side" "git checkout -q --detach HEAD~1" \
    "git commit -q --allow-empty -m detached"; do
    (cd "$wt" && eval "$move") || fail "[$move] failed"
    expect_head "$wt" "$work/wt build"
  done
  expect_head "$repo" "$out"
  commit "$repo" "2026-08-08T08:08:08Z"
  expect_head "$repo" "$out"
  expect_head "$wt" "$work/wt build"
  ;;
timing)
  # A commit that lands while a build is stamping.
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git"
  build "$out"
  touch "$work/commit-now"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build "$out"
  [[ ! -e $work/commit-now ]] || fail "the wrapper never committed"
  expect_head "$repo" "$out"

  # A build tree and a repository on a file system whose times have whole
  # seconds, with commits and amends in the same second as the last build.
  if [[ $(id -u) != 0 ]] || ! command -v mkfs.ext4 >/dev/null; then
    echo "note: whole-second times need root and mkfs.ext4; not checked"
    exit 0
  fi
  truncate -s 64M "$work/coarse.img"
  mkfs.ext4 -q -I 128 "$work/coarse.img" 2>/dev/null
  mkdir "$work/coarse"
  if ! mount -o loop "$work/coarse.img" "$work/coarse" 2>/dev/null; then
    echo "note: no loop device to mount here; whole-second times not checked"
    exit 0
  fi
  trap 'umount "$work/coarse"; rm -rf "$work"' EXIT
  coarse_repo="$work/coarse/repo"
  new_repo "$coarse_repo" "${init_options[@]}"
  configure "$coarse_repo" "$work/coarse/build"
  build "$work/coarse/build"
  # Each round builds a new commit and then moves HEAD within the same second
  # as that build: the move must be seen, and the rewritten source must still
  # look newer than the object compiled from the old one.
  for move in "git commit -q --allow-empty -m again" "git commit -q --amend --allow-empty -m amended" \
    "git commit -q --allow-empty -m more"; do
    commit "$coarse_repo" "@$(date +%s) +0000"
    sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
    build "$work/coarse/build"
    (cd "$coarse_repo" && eval "$move") || fail "[$move] failed"
    build "$work/coarse/build"
    expect_tool "$work/coarse/build" "$(head_id "$coarse_repo")" \
      "$(utc_date "$(git -C "$coarse_repo" log -1 --format=%ct)")"
  done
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

  # The id and the date of HEAD's own commit object, whatever replaces or
  # grafts it and however the user likes Git's log to look.
  git -C "$repo" replace HEAD "$(git -C "$repo" rev-parse HEAD~1)"
  mkdir -p "$repo/.git/info"
  git -C "$repo" rev-parse HEAD >"$repo/.git/info/grafts"
  for setting in log.showSignature=true log.date=local format.pretty=oneline log.decorate=full \
    i18n.logOutputEncoding=UTF-16 log.showRoot=false log.follow=true; do
    git -C "$repo" config "${setting%%=*}" "${setting#*=}"
  done
  configure "$repo" "$work/replaced"
  build "$work/replaced"
  expect_tool "$work/replaced" "$(git -C "$repo" --no-replace-objects rev-parse HEAD)" \
    "Mon Jan 01 18:04:05 2024"

  # A tree without Git data inside another repository is not that
  # repository's commit: the configure step stops.
  copy_project "$other/unpacked"
  ! configure "$other/unpacked" "$work/nested" 2>/dev/null || fail "a nested tree was stamped"
  expect_in "$work/configure.log" "Cannot tell which commit"

  # A shallow clone, and a repository of SHA-256 objects.
  git clone -q --depth 1 "file://$repo" "$work/shallow"
  configure "$work/shallow" "$work/shallow-build"
  build "$work/shallow-build"
  expect_tool "$work/shallow-build" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"
  if git_makes --object-format=sha256; then
    new_repo "$work/sha256" --object-format=sha256
    configure "$work/sha256" "$work/sha256-build"
    build "$work/sha256-build"
    expect_eq "length of a SHA-256 object name" 64 "$(head_id "$work/sha256" | tr -d '\n' | wc -c)"
    expect_tool "$work/sha256-build" "$(head_id "$work/sha256")" "$first_date"
  else
    echo "note: $(git --version) makes no SHA-256 repositories; not checked"
  fi

  # No commit at all: a fresh repository stops the configure step, and an
  # orphan branch stops the build of a tree stamped before.
  git init -q "$work/empty"
  copy_project "$work/empty"
  ! configure "$work/empty" "$work/empty-build" 2>/dev/null || fail "configured with no commit"
  expect_in "$work/configure.log" "HEAD has no commit yet"
  git -C "$repo" checkout -q --orphan nothing-yet
  ! build "$out" 2>/dev/null || fail "built an orphan branch"
  expect_in "$work/build.log" "HEAD has no commit yet"
  # A HEAD that names a commit which is not there is no new repository.
  printf '%040d\n' 1 >"$repo/.git/HEAD"
  ! build "$out" 2>/dev/null || fail "built a HEAD whose commit is missing"
  expect_in "$work/build.log" "names no commit that Git can read"
  ;;
git-fails)
  # Without Git and without an earlier build the configure step stops and
  # says how to go on.
  ! configure "$repo" "$work/no-git" -D GIT_EXECUTABLE=/nonexistent/git 2>/dev/null ||
    fail "configured without Git"
  expect_in "$work/configure.log" "Cannot tell which commit"
  expect_in "$work/configure.log" "TOVARO_QUIL_REVISION_ID"

  # After a good build, a Git that fails leaves the earlier values in place,
  # with a warning that carries Git's own message, and is asked again on the
  # next build.
  configure "$repo" "$out"
  build "$out"
  configure "$repo" "$out" -D GIT_EXECUTABLE=/nonexistent/git
  expect_in "$work/configure.log" "Keeping the commit stamped by an earlier build"
  build "$out"
  expect_in "$work/build.log" "Keeping the commit stamped by an earlier build"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"
  build "$out"
  expect_in "$work/build.log" "Keeping the commit stamped by an earlier build"

  # A Git too old for the repository's ref store says so in a fresh build.
  if ! git_makes --ref-format=reftable; then
    git clone -q "$repo" "$work/future"
    git -C "$work/future" config core.repositoryformatversion 1
    git -C "$work/future" config extensions.refstorage reftable
    ! configure "$work/future" "$work/future-build" 2>/dev/null || fail "configured an unreadable repository"
    expect_in "$work/configure.log" "refstorage"
  fi

  # Git refuses a tree that another user owns, as with a `sudo` install after
  # building as yourself and committing since.
  if [[ $(id -u) != 0 ]]; then
    echo "note: not root, so the test of a tree owned by another user is left out"
    exit 0
  fi
  configure "$repo" "$out"
  build "$out"
  stamped=$(head_id "$repo")
  commit "$repo" "2024-01-02T03:04:05+09:00"
  chown -R nobody "$repo"
  if git -C "$repo" rev-parse HEAD >/dev/null 2>&1; then
    echo "note: $(git --version) trusts trees of other users; that refusal is not checked"
    exit 0
  fi
  build "$out"
  expect_in "$work/build.log" "dubious ownership"
  expect_tool "$out" "$stamped" "$first_date"
  ;;
*) fail "no test case $1" ;;
esac
