# Builds of a throw-away repository holding a copy of the project, with real
# CMake and Git: the stamped values, rebuilds after every way that HEAD can
# move, after edits of the version and the template, and without any, on a
# file system of whole-second times too, with more files to watch than the
# build has links for, a linked worktree's packed branch rewritten from
# elsewhere, a .git file or a commondir that names another Git directory
# with its old time kept, a ref store migrated, which repository and which
# commit object Git is asked about, what happens when Git fails, a clone
# made with line end conversion on, a checkout without the tests, and the
# release archive right after configuring and right after a commit.
#   build_from_git.sh <case> [generator]
# TEST_GIT names the Git to use, TEST_REF_FORMAT the ref store of the fixtures
# (files or reftable).
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

ref_format=${TEST_REF_FORMAT:-files}
init_options=()
if [[ $ref_format != files ]]; then
  git_makes --ref-format="$ref_format" || skip machine "$(git --version) cannot make $ref_format repositories"
  init_options=(--ref-format="$ref_format")
fi

# Blanks and letters beyond ASCII in both paths.
repo="$work/My Projects/tövaro quil"
out="$work/build dir/é"
new_repo "$repo" "${init_options[@]}"

case $1 in
rebuilds)
  # The builder's time zone must not show in the date (the locale case tries
  # another locale too).
  export LC_ALL=C.UTF-8 TZ=Asia/Tokyo

  # From the second build after a configure on, also after configuring the
  # tree again, a build with nothing changed does nothing.
  step "the first builds"
  configure "$repo" "$out"
  expect_configured "$(head_id "$repo")" "$first_date" Git
  build_and_expect "$out" "$(head_id "$repo")" "$first_date"
  configure "$repo" "$out"
  build "$out"
  expect_noop "$out"

  # A new commit is picked up by a plain build and costs one compile and one
  # link: main.cpp's object stays as it was.
  step "a commit"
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
  # Between them, ref changes that leave HEAD where it is but may make the
  # build stamp again (packing refs, and a branch, a tag or a fetch, which
  # write the folder of loose branches or a new table of a reftable store):
  # the build after that does nothing either. Each follows a move that has
  # rewritten the source.
  moves=(
    "git pack-refs --all"
    "git commit -q --amend --allow-empty -m amended"
    "git branch elsewhere HEAD~1"
    "git checkout -q --detach HEAD~1"
    "git tag -a -m tagged v$version"
    "git checkout -q main"
    "git fetch -q . main:refs/remotes/origin/main"
    "git reset -q --hard HEAD~1"
    "git pack-refs --all && git commit -q --allow-empty -m packed"
    "git checkout -q -b topic && git commit -q --allow-empty -m topic"
    "git checkout -q main"
    "git update-ref refs/heads/main refs/heads/topic"
    "git -c core.preferSymlinkRefs=true checkout -q -b symlinked HEAD~1"
    "git -c core.preferSymlinkRefs=true checkout -q topic"
    # HEAD, a file, becomes a symbolic link to a branch that is older than
    # the last build: only the link itself is new.
    "git checkout -q main"
    "git -c core.preferSymlinkRefs=true checkout -q symlinked"
    # A chain of symbolic refs into a folder: HEAD -> master -> trunk ->
    # dev/trunk. Moving to it, committing through it, and moving its end.
    "git checkout -q -b dev/trunk main && git symbolic-ref refs/heads/trunk refs/heads/dev/trunk && git symbolic-ref refs/heads/master refs/heads/trunk"
    "git checkout -q master"
    "git commit -q --allow-empty -m 'through the chain'"
    "git update-ref refs/heads/dev/trunk topic"
    # A branch in a folder, then packed: the folder goes away.
    "git checkout -q -b feature/packed main && git commit -q --allow-empty -m feature"
    "git pack-refs --all"
    "git commit -q --allow-empty -m 'after packing'"
    # Two thousand refs more, packed with the branches, so that the stamp
    # reads the packed refs in part, and then HEAD from packed branch to
    # packed branch.
    "many_refs . && git pack-refs --all"
    # HEAD as a symbolic link to a packed branch: a link that leads nowhere.
    "git pack-refs --all && git -c core.preferSymlinkRefs=true checkout -q symlinked"
    "git checkout -q feature/packed"
  )
  # A loose ref rewritten in place, as a script or another tool may write it:
  # only the file itself changes, not its folder.
  [[ $ref_format != files ]] ||
    moves+=("git commit -q --allow-empty -m loose && id=\$(git rev-parse HEAD~1) && echo \$id >.git/refs/heads/feature/packed")
  for move in "${moves[@]}"; do
    step "$move"
    (cd "$repo" && eval "$move") || fail "[$move] failed"
    build_and_expect_head "$repo" "$out"
  done

  # A linked worktree, on a branch of its own and then detached, has a HEAD of
  # its own; the main checkout's build keeps the main checkout's commit.
  step "a linked worktree"
  wt="$work/work tree"
  git -C "$repo" worktree add -q -b side "$wt" HEAD~1
  configure "$wt" "$work/wt build"
  build_and_expect_head "$wt" "$work/wt build"
  for move in "git commit -q --allow-empty -m side" "git checkout -q --detach HEAD~1" \
    "git commit -q --allow-empty -m detached"; do
    step "$move, in the linked worktree"
    (cd "$wt" && eval "$move") || fail "[$move] failed"
    build_and_expect_head "$wt" "$work/wt build"
  done
  step "the main worktree after the linked one's moves"
  build_and_expect_head "$repo" "$out"
  step "a commit in the main worktree, built in both"
  commit "$repo" "2026-08-08T08:08:08Z"
  build_and_expect_head "$repo" "$out"
  build_and_expect_head "$wt" "$work/wt build"
  # A worktree moved away, and another, made before its build, moved into
  # its place with `git worktree move`, which keeps the times of what it
  # moves: the build of that path follows the worktree now there.
  step "a worktree to be moved away"
  git -C "$repo" worktree add -q -b moving "$work/moving" HEAD~1
  git -C "$repo" worktree add -q -b other "$work/other tree" HEAD~1
  git -C "$work/other tree" commit -q --allow-empty -m other
  configure "$work/moving" "$work/moving build"
  build_and_expect_head "$work/moving" "$work/moving build"
  step "another worktree moved into its place"
  git -C "$repo" worktree move "$work/moving" "$work/moved away"
  git -C "$repo" worktree move "$work/other tree" "$work/moving"
  build_and_expect_head "$work/moving" "$work/moving build"
  # HEAD written by hand in the other forms that Git reads, then its branch
  # moved from the linked worktree, which leaves this HEAD alone.
  if [[ $ref_format == files ]]; then
    for form in 'ref:refs/heads/%s\n' 'ref: \t refs/heads/%s\n'; do
      step "HEAD written as [$form]"
      # shellcheck disable=SC2059 # the form is the format
      printf "$form" side >"$repo/.git/HEAD"
      build_and_expect_head "$repo" "$out"
      step "HEAD written as [$form], its branch moved from the linked worktree"
      git -C "$wt" commit -q --allow-empty -m "for side"
      git -C "$wt" update-ref refs/heads/side HEAD
      build_and_expect_head "$repo" "$out"
    done
  fi
  ;;
no-git)
  # Git commands that leave HEAD where it was, the last with HEAD's branch
  # packed among two thousand refs: the build after each is right and asks
  # no Git where the ref store shows that nothing moved, and the build after
  # that does nothing. A commit after them is picked up.
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git"
  build "$out"
  git -C "$repo" worktree add -q -b aside "$work/aside"
  build "$out"
  # <command in the repository>|<ref stores where the build after it asks no Git>
  quiet=(
    "git status|files reftable"
    "git add -A|files reftable"
    "git fetch -q . main:refs/remotes/origin/main|files"
    "git branch other|files"
    "git tag -a -m tagged t1|files"
    "git -C '$work/aside' commit -q --allow-empty -m aside|files"
    "git gc -q|files"
    "git checkout -q -b new-here|files"
    "git pack-refs --all|files"
    "many_refs '$repo' && git pack-refs --all|files"
  )
  for row in "${quiet[@]}"; do
    IFS='|' read -r command stores <<<"$row"
    step "$command"
    : >"$work/git-calls"
    (cd "$repo" && eval "$command") >/dev/null || fail "[$command] failed"
    build "$out"
    expect_quiet "$work/build.log"
    if [[ " $stores " == *" $ref_format "* && -s $work/git-calls ]]; then
      fail "the build after [$command] asked Git: $(cat "$work/git-calls")"
    fi
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
    expect_noop "$out"
  done
  # A commit after them is picked up, and costs one Git process: the
  # repository and its ref store are as the last stamp found them.
  step "a commit after them"
  : >"$work/git-calls"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build_and_expect_head "$repo" "$out"
  calls=$(wc -l <"$work/git-calls")
  ((calls == 1)) || fail "the build after a commit started $calls Git processes, not one: $(cat "$work/git-calls")"
  ;;
explain)
  # With TOVARO_QUIL_STAMP_EXPLAIN=1 each stamp of a build says which watched
  # file made it run, by its name in the Git directory, whether it asked Git
  # and what it found: after configuring, a commit, a Git command that
  # leaves HEAD where it was, and a commit that a failing Git cannot tell.
  # Without the variable, or with it 0, the stamp says nothing.
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git"
  explained() { TOVARO_QUIL_STAMP_EXPLAIN=1 build "$@"; }
  step "the first build"
  explained "$out"
  expect_in "$work/build.log" "-- stamp explain: no marker of a last stamp"
  expect_in "$work/build.log" "-- stamp explain: asked no Git -- stamp explain: HEAD held at $(head_id "$repo" | cut -c1-8)"
  # <Git command>|<what changed for it, as a regular expression>|<Git asked>|<held or moved>
  if [[ $ref_format == files ]]; then
    rows=("git status|\\.git|no Git|held at"
      "git commit -q --allow-empty -m again|([^ ]*, )*refs/heads/main|Git: \`git log\`|moved to")
  else
    rows=("git branch other|reftable/tables\\.list|Git: \`git log\`|held at"
      "git commit -q --allow-empty -m again|reftable/tables\\.list|Git: \`git log\`|moved to")
  fi
  for row in "${rows[@]}"; do
    IFS='|' read -r command changed asked found <<<"$row"
    step "$command"
    (cd "$repo" && eval "$command") >/dev/null || fail "[$command] failed"
    explained "$out"
    says "$work/build.log" -E "-- stamp explain: changed since the last stamp: $changed -- stamp explain: asked $asked -- stamp explain: HEAD $found $(head_id "$repo" | cut -c1-8)( |$)" ||
      fail "the build after [$command] did not say [$changed], [$asked], [$found]: $(cat "$work/build.log")"
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
  done
  # In a linked worktree, the files of its own Git directory are named there
  # too, as Git names them from the common one.
  step "a commit in a linked worktree"
  git -C "$repo" worktree add -q -b side "$work/side"
  configure "$work/side" "$work/side build"
  build "$work/side build"
  commit "$work/side" "2024-01-02T03:04:05+09:00"
  explained "$work/side build"
  changed="worktrees/side, refs/heads, refs/heads/side"
  [[ $ref_format == files ]] || changed="reftable/tables.list, worktrees/side/reftable/tables.list"
  expect_in "$work/build.log" "-- stamp explain: changed since the last stamp: $changed -- stamp explain: asked Git"
  step "a commit that a failing Git cannot tell"
  touch "$work/git-fails"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  ! explained "$out" 2>/dev/null || fail "a Git that fails stamped a commit"
  expect_in "$work/build.log" "-- stamp explain: asked Git: \`git log\` (failed), \`git rev-parse\` (failed)"
  rm "$work/git-fails"
  for setting in "" 0; do
    step "TOVARO_QUIL_STAMP_EXPLAIN=$setting"
    git -C "$repo" branch "quiet$setting"
    TOVARO_QUIL_STAMP_EXPLAIN=$setting build "$out"
    expect_in "$work/build.log" "Stamping the build information"
    expect_quiet "$work/build.log"
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
  done
  ;;
ref-store-migrate)
  # The ref store changed under a stamped build tree, files to reftable and
  # back: each build after the change asks Git which store it is, so that
  # the next commit, written into the new store, is picked up. The commit is
  # made with plumbing, which writes the refs alone (`git commit` also takes
  # the index's lock in the Git directory, whose folder the build watches).
  [[ $("$git" refs -h 2>&1) == *"git refs migrate"* ]] || skip machine "$(git --version) cannot migrate ref stores"
  configure "$repo" "$out"
  build "$out"
  for store in reftable files; do
    step "migrated to $store"
    git -C "$repo" refs migrate --ref-format=$store || fail "git refs migrate --ref-format=$store failed"
    build_and_expect_head "$repo" "$out"
    step "a commit in $store"
    new=$(git -C "$repo" commit-tree -p HEAD -m "in $store" "HEAD^{tree}")
    git -C "$repo" update-ref HEAD "$new"
    build_and_expect_head "$repo" "$out"
  done
  ;;
git-lacks)
  # In place of the cases that this Git cannot run, which tests/CMakeLists.txt
  # leaves out for it: each thing that TEST_GIT_LACKS says it lacks is tried,
  # and the skip is said once.
  lacked=()
  for lack in ${TEST_GIT_LACKS:-}; do
    case $lack in
    reftable)
      ! git_makes --ref-format=reftable ||
        fail "$(git --version) makes reftable repositories, but their cases are left out for it"
      lacked+=("makes no reftable repositories")
      ;;
    refs-migrate)
      [[ $(git refs -h 2>&1) != *"git refs migrate"* ]] ||
        fail "$(git --version) has \`git refs migrate\`, but its case is left out for it"
      lacked+=("has no \`git refs migrate\`")
      ;;
    *) fail "no such lack: $lack" ;;
    esac
  done
  ((${#lacked[@]})) || fail "TEST_GIT_LACKS names nothing that this Git lacks"
  said=$(printf ' and %s' "${lacked[@]}")
  skip machine "$(git --version) ${said# and }: the cases that need them are not registered for it"
  ;;
locale)
  # The builder's locale and time zone do not show in the date: English names
  # and UTC, under German and Japan's time.
  if ! grep -qi '^de_DE.utf-\?8$' <<<"$(locale -a 2>/dev/null)"; then
    [[ ${CI:-} != true ]] || fail "no de_DE.UTF-8 locale: run tests/install-deps.sh"
    skip machine "no de_DE.UTF-8 locale here (tests/install-deps.sh makes it)"
  fi
  export LC_ALL=de_DE.UTF-8 TZ=Asia/Tokyo
  configure "$repo" "$out"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"
  ;;
edits)
  # The version and the template are inputs of the stamp too: edited in a
  # built tree, each is stamped in by a plain build (which runs the configure
  # step again when CMakeLists.txt has changed) at the cost of one compile and
  # one link, and a build after that does nothing. Nothing is committed, so
  # HEAD stays where it was.
  configure "$repo" "$out"
  build "$out"
  new_version=10.0.7
  template_line="// An edited template."
  # <edit in the tree>|<version that the tool prints after it>
  edits=(
    "sed -i 's/ VERSION $version\$/ VERSION $new_version/' CMakeLists.txt|$new_version"
    "echo '$template_line' >>build_info/stamped_values.cpp.in|$new_version"
  )
  for row in "${edits[@]}"; do
    IFS='|' read -r edit version <<<"$row"
    step "$edit"
    before=$(build_outputs "$out") changes=$(git -C "$repo" diff)
    (cd "$repo" && eval "$edit") || fail "[$edit] failed"
    [[ $(git -C "$repo" diff) != "$changes" ]] || fail "[$edit] changed nothing"
    build "$out"
    after=$(build_outputs "$out")
    expect_eq "main.cpp's object after [$edit]" "$(grep main <<<"$before")" "$(grep main <<<"$after")"
    [[ $(grep build_info <<<"$before") != $(grep build_info <<<"$after") ]] ||
      fail "build_info was not recompiled after [$edit]"
    expect_tool "$out" "$(head_id "$repo")" "$first_date"
    expect_noop "$out"
  done
  grep -qxF "$template_line" "$out/build_info/stamped_values.cpp" || fail "stamped_values.cpp is not of the edited template"
  # Every script of the tree that the stamp reads is an input of it, however
  # the stamp comes to read it: a stamp run under strace names them, and
  # after an edit of each the next build stamps again.
  need strace:strace
  works strace strace -f -qq -o /dev/null true
  step "a traced stamp"
  rm "$out/build_info/build_info.marker"
  strace -f -qq -v -s 4096 -e trace=execve,openat -e status=successful -o "$work/opened.log" \
    cmake --build "$out" >"$work/build.log" 2>&1 || fail "the traced build failed: $(cat "$work/build.log")"
  # The names in cmake/ of the files that the stamp's process opened (strace
  # writes letters beyond ASCII escaped, so the names alone are read).
  mapfile -t names < <(awk '
    $2 ~ /^execve\(/ && /stamp_build_info\.cmake/ { stamp[$1] = 1 }
    stamp[$1] && $2 ~ /^openat\(/ && match($0, /\/cmake\/[^\/"]*\.cmake"/) {
      print substr($0, RSTART + 7, RLENGTH - 8)
    }' "$work/opened.log" | sort -u)
  [[ " ${names[*]} " == *" stamp_build_info.cmake "* ]] ||
    fail "the trace names none of the stamp's files: ${names[*]}"
  for name in "${names[@]}"; do
    step "an edit of cmake/$name"
    file=$repo/cmake/$name
    [[ -f $file ]] || fail "the stamp read a $name that is not in the tree's cmake/"
    echo "# edited" >>"$file"
    build "$out"
    says "$work/build.log" -F "Stamping the build information" ||
      fail "an edit of cmake/$name did not stamp again: $(cat "$work/build.log")"
    expect_noop "$out"
  done
  ;;
timing)
  # A commit that lands while a build is stamping.
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git"
  build "$out"
  step "a commit while the stamp runs"
  touch "$work/commit-now"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  build "$out"
  [[ ! -e $work/commit-now ]] || fail "the wrapper never committed"
  build_and_expect_head "$repo" "$out"
  # One that lands in the very tick of the clock in which the stamp began
  # (file systems keep times in ticks of a few milliseconds): the files that
  # it writes have the stamp's start time, to the nanosecond.
  step "a commit at the stamp's start time"
  list_folder "$out/build_info" >"$work/commit-at-start"
  commit "$repo" "2024-02-03T04:05:06+09:00"
  build "$out"
  [[ -e $work/committed-at-start ]] || fail "the wrapper never committed"
  build_and_expect_head "$repo" "$out"
  ;;
whole-seconds)
  # A checkout of a year ago unpacked from tar, which keeps whole seconds, on
  # a file system that keeps fractions: its old files cost no stamp once it
  # is built.
  step "a checkout unpacked from tar"
  mkdir "$work/untarred"
  find "$repo" -exec touch -h -d "1 year ago" {} +
  tar -C "$(dirname "$repo")" -cf - "$(basename "$repo")" | tar -C "$work/untarred" -xf -
  untarred=$work/untarred/$(basename "$repo")
  configure "$untarred" "$work/untarred-build"
  build_and_expect_head "$untarred" "$work/untarred-build"
  commit "$untarred" "2024-01-02T03:04:05+09:00"
  build "$work/untarred-build"
  expect_quiet "$work/build.log"
  build_and_expect_head "$untarred" "$work/untarred-build"

  # A build tree and a repository on a file system whose times have whole
  # seconds, with commits and amends in the same second as the last build:
  # ext4 with 128-byte inodes, made in a file and mounted through a loop device.
  [[ $(id -u) == 0 ]] || skip machine "mounting a file system with whole-second times needs root"
  need e2fsprogs:mkfs.ext4
  truncate -s 64M "$work/coarse.img"
  mkfs.ext4 -q -I 128 "$work/coarse.img" 2>/dev/null
  mkdir "$work/coarse"
  mount -o loop "$work/coarse.img" "$work/coarse" 2>"$work/mount.log" ||
    skip machine "no loop device to mount a file system with whole-second times: $(cat "$work/mount.log")"
  at_exit 'umount "$work/coarse"'
  step "a repository and its build of whole-second times"
  coarse_repo="$work/coarse/repo"
  new_repo "$coarse_repo" "${init_options[@]}"
  configure "$coarse_repo" "$work/coarse/build"
  build "$work/coarse/build"
  # Each round builds a new commit and then moves HEAD within the same second
  # as that build: the move must be seen, and the rewritten source must still
  # look newer than the object compiled from the old one.
  for move in "git commit -q --allow-empty -m again" "git commit -q --amend --allow-empty -m amended" \
    "git commit -q --allow-empty -m more"; do
    step "$move, in the second of the build before"
    commit "$coarse_repo" "@$(date +%s) +0000"
    sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
    build "$work/coarse/build"
    (cd "$coarse_repo" && eval "$move") || fail "[$move] failed"
    build "$work/coarse/build"
    expect_tool "$work/coarse/build" "$(head_id "$coarse_repo")" "$(head_date "$coarse_repo")"
  done
  # Once the refs are older than the stamp's second, each build stamps for
  # that reason alone, and says so with the way out.
  sleep 2.1
  for round in 1 2; do
    step "build $round with the refs older than the stamp's second"
    build "$work/coarse/build"
    expect_in "$work/build.log" "Stamping the build information"
    expect_one_line "$work/build.log" "whole-second times: every build stamps again. A build tree on a file system that keeps fractions of a second"
  done
  # The same repository built in a tree whose times keep fractions: a commit
  # right after a build, in the second the build began in, is picked up;
  # once the refs are older than two seconds, the build settles to doing
  # nothing.
  configure "$coarse_repo" "$work/fine-build"
  for round in 1 2 3; do
    step "commit $round right after a build of fractions of a second"
    sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
    build "$work/fine-build"
    git -C "$coarse_repo" commit -q --allow-empty -m "right after a build"
    build "$work/fine-build"
    expect_quiet "$work/build.log"
    expect_tool "$work/fine-build" "$(head_id "$coarse_repo")" "$(head_date "$coarse_repo")"
  done
  step "the build of fractions of a second settles"
  sleep 2.1
  build "$work/fine-build"
  expect_quiet "$work/build.log"
  expect_noop "$work/fine-build"
  # A slow build wrote the source in one second and linked the program in the
  # next, and a commit lands in that same second: the object compiled from the
  # new source must look newer than the program, which Make links in a step of
  # its own.
  step "a commit in the second that a slow build linked in"
  sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
  now=$(date +%s)
  touch -d "@$((now - 1))" "$work/coarse/build/build_info/stamped_values.cpp"
  find "$work/coarse/build" \( -name '*.o' -o -name tovaro-quil-version \) -exec touch -d "@$now" {} +
  commit "$coarse_repo" "@$now +0000"
  build "$work/coarse/build"
  expect_tool "$work/coarse/build" "$(head_id "$coarse_repo")" "$(utc_date "$now")"
  ;;
own-repository)
  # A build started with Git pointed at another repository, as from a Git
  # hook, still stamps its own commit.
  step "Git pointed at another repository"
  other=$work/other
  git init -q "$other"
  commit "$other" "2020-06-06T06:06:06+00:00"
  configure "$repo" "$out"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  GIT_DIR=$other/.git GIT_WORK_TREE=$other GIT_INDEX_FILE=$other/.git/index build "$out"
  expect_tool "$out" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"

  # The id and the date of HEAD's own commit object, whatever replaces or
  # grafts it and however the user likes Git's log to look.
  step "HEAD replaced, grafted and logged otherwise"
  git -C "$repo" replace HEAD "$(git -C "$repo" rev-parse HEAD~1)"
  mkdir -p "$repo/.git/info"
  git -C "$repo" rev-parse HEAD >"$repo/.git/info/grafts"
  for setting in core.useReplaceRefs=true log.showSignature=true log.date=local format.pretty=oneline \
    log.decorate=full i18n.logOutputEncoding=UTF-16 log.showRoot=false log.follow=true; do
    git -C "$repo" config "${setting%%=*}" "${setting#*=}"
  done
  configure "$repo" "$work/replaced"
  build "$work/replaced"
  expect_tool "$work/replaced" "$(git -C "$repo" --no-replace-objects rev-parse HEAD)" \
    "Mon Jan 01 18:04:05 2024"
  # Replaced objects would be sent to a clone for the ones they replace.
  git -C "$repo" config --unset core.useReplaceRefs

  # A shallow clone.
  step "a shallow clone"
  git clone -q --depth 1 "file://$repo" "$work/shallow"
  configure "$work/shallow" "$work/shallow-build"
  build "$work/shallow-build"
  expect_tool "$work/shallow-build" "$(head_id "$repo")" "Mon Jan 01 18:04:05 2024"

  # A tree with a repository of its own inside another repository, as in a
  # home folder kept in Git, whose HEAD is then written in a form that Git
  # does not read (the commit's id cut short, by hand or by another tool):
  # Git takes that .git for no repository. The build stops rather than stamp
  # the commit of the repository around the tree, and a fresh configure
  # says that Git finds no repository there.
  step "a HEAD that Git does not read, in a repository inside another"
  git init -q "$work/around"
  commit "$work/around" "2020-06-06T06:06:06+00:00"
  new_repo "$work/around/tree"
  configure "$work/around/tree" "$work/around-build"
  build "$work/around-build"
  head_id "$work/around/tree" | cut -c1-12 >"$work/around/tree/.git/HEAD"
  expect_stop "cannot stand in: HEAD may have moved since" build "$work/around-build"
  expect_stop "not a git repository" configure "$work/around/tree" "$work/around-fresh"

  # No commit to name, each set up in turn: a tree without Git data inside
  # another repository that does not hold it is not that repository's
  # commit (embedding_test.sh tries more such trees); a fresh repository
  # has no commit yet, nor has an orphan branch in the tree stamped before;
  # a HEAD that names a commit which is not there is no new repository.
  # <setup>|<step that stops, with its arguments>|<what it says>
  stops=(
    "copy_project '$other/unpacked'|configure '$other/unpacked' '$work/nested'|lies inside the Git repository at $other but is not part of it"
    "git init -q '$work/empty' && copy_project '$work/empty'|configure '$work/empty' '$work/empty-build'|HEAD has no commit yet"
    "git -C '$repo' checkout -q --orphan nothing-yet|build '$out'|HEAD has no commit yet"
    "printf '%040d\\n' 1 >'$repo/.git/HEAD'|build '$out'|names no commit that Git can read"
  )
  for row in "${stops[@]}"; do
    IFS='|' read -r setup stopping message <<<"$row"
    step "$setup"
    eval "$setup" || fail "[$setup] failed"
    eval "expect_stop '$message' $stopping"
    if [[ $stopping == configure* ]]; then
      # After the script's reason, configure says once why it stops.
      expect_in "$work/configure.log" "The build information cannot be stamped: see the error above."
      ! says "$work/configure.log" -F "execute_process failed" ||
        fail "configure adds execute_process's own error: $(cat "$work/configure.log")"
    fi
  done
  # A tab or a line break in the source path, and a tab in the build path,
  # which Ninja and Make cannot name, are refused with that reason.
  for bad in $'tab\there' $'line\nbreak'; do
    step "a source path with [$bad]"
    new_repo "$work/$bad"
    expect_stop "holds a tab or a line break" configure "$work/$bad" "$work/build-${bad:0:3}"
  done
  step "a build path with a tab"
  expect_stop "holds a tab or a line break" configure "$work/shallow" "$work/tab"$'\t'"build"
  ;;
commit-forms)
  # Commits whose committer line Git reads in its own way, each at HEAD in
  # turn: the tool prints the time that `git log -1 --format=%ct` gives, as
  # the release tarball does, or, where Git gives none, the build stops and
  # names the commit. Each is replaced by the first commit, with replace
  # refs turned on in the repository: neither the build nor the tarball
  # takes the replacement's date.
  git -C "$repo" config core.useReplaceRefs true
  configure "$repo" "$out"
  build "$out"
  first=$(head_id "$repo")
  tree=$(git -C "$repo" rev-parse "HEAD^{tree}")
  # <committer lines, \n between>|<seconds the tool shows, or "stop">
  forms=(
    'committer C <c@d> 1425600725 +0000\ncommitter C <c@d> 1500000000 +0100|1500000000'
    'committer C <c@d>\t1425600725 +0000|1425600725'
    'committer C <c@d> 1425600725 +0000 |1425600725'
    'committer C <c@d> 1425600725 +0000 more|1425600725'
    'committer C <c@d> 0001425600726 +0000|1425600726'
    'committer C <c@d> -100 +0000|stop'
    'committer C <c@d> 1425600725|stop'
  )
  for row in "${forms[@]}"; do
    IFS='|' read -r lines seconds <<<"$row"
    step "[$lines]"
    # shellcheck disable=SC2059 # the lines are the format
    id=$(printf "tree $tree\nparent $first\nauthor A <a@b> 1000000000 +0000\n$lines\n\nform\n" |
      git -C "$repo" hash-object -t commit -w --literally --stdin)
    git -C "$repo" update-ref refs/heads/main "$id"
    git -C "$repo" replace -f "$id" "$first"
    if [[ $seconds == stop ]]; then
      expect_stop "Git gives no committer time for commit $id" build "$out"
      ! cmake --build "$out" --target dist >"$work/build.log" 2>&1 || fail "dist of [$lines] did not stop"
      expect_in "$work/build.log" "Git gives no committer time for commit $id"
      continue
    fi
    shown=$(git -C "$repo" -c core.useReplaceRefs=false log -1 --format=%ct "$id")
    expect_eq "Git's own time of [$lines]" "$seconds" "$((10#$shown))"
    build_and_expect "$out" "$id" "$(utc_date "$seconds")"
    cmake --build "$out" --target dist >"$work/build.log" 2>&1 || fail "dist: $(cat "$work/build.log")"
    expect_eq "the tarball's revision of [$lines]" "$id $shown" \
      "$(tar -xzOf "$out/tovaro-quil-$version.tar.gz" "tovaro-quil-$version/build_info/archive-revision" |
        tr '\n' ' ' | sed 's/ $//')"
  done
  ;;
git-environment)
  # A builder whose environment or global configuration sends Git's trace to
  # standard output, or names a ref store that only the repository's own
  # configuration can set: the build stamps HEAD, picks up a commit and then
  # does nothing. The fixture's own Git, which tells what is expected, runs
  # without them.
  # <variables of the builder's environment>|<settings of its global Git configuration>
  settings=(
    "GIT_TRACE=/dev/stdout GIT_TRACE_SETUP=/dev/stdout GIT_TRACE_PERFORMANCE=/dev/stdout|"
    "GIT_TRACE2=/dev/stdout|"
    "|trace2.normalTarget=/dev/stdout trace2.perfTarget=/dev/stdout"
    "|extensions.refStorage=reftable"
  )
  # as_builder <command>...: the command in the builder's environment, the
  # row's $variables and the global configuration in $home.
  as_builder() (
    export HOME=$home
    # shellcheck disable=SC2086 # a word a variable
    [[ -z $variables ]] || export $variables
    "$@"
  )
  for row in "${settings[@]}"; do
    IFS='|' read -r variables config <<<"$row"
    step "[$row]"
    home=$(mktemp -d -p "$work")
    cp "$HOME/.gitconfig" "$home/"
    for setting in $config; do
      git config --file "$home/.gitconfig" "${setting%%=*}" "${setting#*=}"
    done
    build_dir=$work/build-$RANDOM
    as_builder configure "$repo" "$build_dir" || fail "configure with [$row]"
    for round in 1 2; do
      as_builder build "$build_dir" || fail "build with [$row]"
      expect_tool "$build_dir" "$(head_id "$repo")" "$(head_date "$repo")"
      as_builder expect_noop "$build_dir"
      commit "$repo" "2024-0$round-02T03:04:05+09:00"
    done
  done
  ;;
package)
  # CPack right after configuring and right after a commit, with no build
  # between, and the package target.
  expect_packing configure "$repo" TGZ objdump
  ;;
sha256)
  # A repository of SHA-256 objects, whose names are 64 digits long.
  git_makes --object-format=sha256 || skip machine "$(git --version) makes no SHA-256 repositories"
  new_repo "$work/sha256" --object-format=sha256
  configure "$work/sha256" "$work/sha256-build"
  build "$work/sha256-build"
  expect_eq "length of a SHA-256 object name" 64 "$(head_id "$work/sha256" | tr -d '\n' | wc -c)"
  expect_tool "$work/sha256-build" "$(head_id "$work/sha256")" "$first_date"
  ;;
git-fails)
  # Without Git and without an earlier build the configure step stops and
  # says how to go on.
  step "no Git and no earlier build"
  expect_stop "Cannot tell which commit" configure "$repo" "$work/no-git" -D GIT_EXECUTABLE=/nonexistent/git
  expect_in "$work/configure.log" "TOVARO_QUIL_REVISION_ID"

  # After a good build, a Git that fails leaves the earlier values in place,
  # with a warning that carries Git's own message. The build asks Git only
  # once the files that told where HEAD was say something else, so it
  # settles.
  step "no Git after a good build"
  configure "$repo" "$out"
  build "$out"
  configure "$repo" "$out" -D GIT_EXECUTABLE=/nonexistent/git
  expect_in "$work/configure.log" "Keeping the commit stamped by an earlier build"
  expect_configured "$(head_id "$repo")" "$first_date" "an earlier build"
  build "$out"
  expect_tool "$out" "$(head_id "$repo")" "$first_date"
  expect_noop "$out"

  # A record of the earlier build that holds no commit (left empty by an older
  # version on a full disk, or damaged) cannot stand in: the build stops.
  for record in "" "$(head_id "$repo")"; do
    step "a record of [$record] and no Git"
    printf '%s\n' "$record" >"$out/build_info/build_info.revision"
    rm -f "$out/build_info/build_info.marker"
    expect_stop "No earlier build can stand in" build "$out"
  done

  # Git removed after configuring, then a commit: the build stops, names the
  # Git it was configured with, says that it is not there, and how to go on.
  step "Git removed after configuring"
  mkdir "$work/removed"
  ln -s "$git" "$work/removed/git"
  configure "$repo" "$work/git-removed" -D "GIT_EXECUTABLE=$work/removed/git"
  build "$work/git-removed"
  rm "$work/removed/git"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  expect_stop "the Git that the build was configured with, $work/removed/git (GIT_EXECUTABLE), is not there" \
    build "$work/git-removed"
  expect_in "$work/build.log" "Install Git at $work/removed/git, or configure again with -D GIT_EXECUTABLE=<git>"
  ;;
worktree-gone)
  # A linked worktree whose Git directory is gone: pruned by Git, as `git
  # worktree prune` does while the worktree is away (on a drive that is not
  # mounted), or left behind by its repository, moved elsewhere. The build
  # and a fresh configure stop, say that the Git directory is gone and what
  # to do; after the move, doing that builds again.
  wt=$work/wt
  git -C "$repo" worktree add -q -b side "$wt"
  git_dir=$(git -C "$wt" rev-parse --absolute-git-dir)
  configure "$wt" "$out"
  build "$out"
  commit "$wt" "2024-01-02T03:04:05+09:00"
  mv "$wt" "$work/away"
  git -C "$repo" worktree prune
  mv "$work/away" "$wt"
  [[ ! -e $git_dir ]] || fail "git worktree prune left $git_dir"
  for stopping in "build '$out'" "configure '$wt' '$work/fresh'"; do
    step "${stopping%% *} of a worktree that Git has pruned"
    eval "expect_stop 'the Git directory that its .git file names, $git_dir, is gone' $stopping"
    log=$work/${stopping%% *}.log
    expect_in "$log" "Git has pruned this linked worktree"
    expect_in "$log" "git worktree add"
  done
  step "a worktree whose repository moved"
  git -C "$repo" worktree add -q -b moving "$wt-2"
  git_dir=$(git -C "$wt-2" rev-parse --absolute-git-dir)
  configure "$wt-2" "$out-2"
  build "$out-2"
  mv "$repo" "$work/moved"
  expect_stop "the Git directory that its .git file names, $git_dir, is gone" build "$out-2"
  expect_in "$work/build.log" "git worktree repair '$wt-2'"
  # A Git without `git worktree repair` (2.25) is mended by hand as it
  # would be: the two files that name each other.
  step "the worktree repaired"
  if [[ $(git -C "$work/moved" worktree 2>&1) == *"worktree repair"* ]]; then
    (cd "$work/moved" && git worktree repair "$wt-2") || fail "git worktree repair failed"
  else
    echo "gitdir: $work/moved/.git/worktrees/wt-2" >"$wt-2/.git"
    echo "$wt-2/.git" >"$work/moved/.git/worktrees/wt-2/gitdir"
  fi
  build_and_expect_head "$wt-2" "$out-2"
  ;;
ref-names)
  # Branches in folders whose names hold what CMake lists, Ninja or Make take
  # for something else, and letters beyond ASCII: every commit on each is
  # picked up, and a build after that does nothing.
  configure "$repo" "$out"
  build "$out"
  names=('a;b/c' 'fix#12/x' 'cost$1/x' "it's/x" 'r&d/x' 'say"hi"/x' 'a|b/x' '<in>/x'
    'tick`/x' 'a]b/x' '%41(p)/x' 'über,ñ/x' '{x}=@!+/y' 'a;b/c;d')
  for name in "${names[@]}"; do
    step "the branch [$name]"
    git check-ref-format --branch "$name" >/dev/null || fail "Git refuses the branch name [$name]"
    git -C "$repo" checkout -q -b "$name" main
    for n in 1 2; do
      git -C "$repo" commit -q --allow-empty -m "commit $n on $name"
      build_and_expect_head "$repo" "$out"
    done
  done
  # A name longer than 1024 bytes, in folders of 250 letters each (the most
  # a file system takes is 255), moved from a linked worktree, which leaves
  # this worktree's HEAD and its folder as they were: only the branch's own
  # file and folder show the move.
  long=""
  for letter in a b c d e; do
    long+=$(printf "$letter%.0s" {1..250})/
  done
  long+=f
  step "a branch name longer than 1024 bytes"
  git -C "$repo" checkout -q -b "$long" main
  git -C "$repo" commit -q --allow-empty -m "on a long name"
  build_and_expect_head "$repo" "$out"
  step "the long branch moved from a linked worktree"
  git -C "$repo" worktree add -q --detach "$work/other" "$long"
  git -C "$work/other" commit -q --allow-empty -m "from the other worktree"
  build_and_expect_head "$repo" "$out"
  git -C "$work/other" update-ref "refs/heads/$long" HEAD
  build_and_expect_head "$repo" "$out"
  ;;
mends)
  # A file of the stamp's own that is removed, by hand or by a clean script,
  # is made again by the next plain build, which is then right, and the
  # build after that does nothing.
  configure "$repo" "$out"
  build "$out"
  # expect_mended [file]: a plain build makes <file> of build_info/ again,
  # as seen before a commit makes the stamp run anyway, and is right; a
  # commit is picked up, and then a build does nothing.
  expect_mended() {
    build "$out"
    [[ -z ${1:-} || -e $out/build_info/$1 ]] || fail "the build did not make $1 again"
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
    expect_noop "$out"
    commit "$repo" "2024-01-02T03:04:05+09:00"
    build_and_expect_head "$repo" "$out"
    expect_noop "$out"
  }
  for file in stamped_values.cpp build_info.configured build_info.marker build_info.marker.watched \
    build_info.marker.watched/3 build_info.revision; do
    step "$file removed"
    [[ -e $out/build_info/$file ]] || fail "the build made no $file"
    rm -r "$out/build_info/$file"
    expect_mended "$file"
  done
  # Something else in the place of a link, or of the links' folder.
  step "a folder in the place of a link"
  links=$out/build_info/build_info.marker.watched
  rm "$links/4"
  mkdir "$links/4"
  expect_mended
  step "a file in the place of the links' folder"
  rm -r "$links"
  touch "$links"
  expect_mended
  ;;
repointed)
  # The tree is reached through a symbolic link, or names its Git directory
  # in a .git file or through a .git link, and that is pointed at another
  # checkout, a linked worktree or another Git directory: the next plain
  # build stamps the commit found there, also where its files are older than
  # the build, and the build after that does nothing. Once Git fails, the
  # commit stamped before does not stand in for the one found there.
  other=$work/other
  git clone -q "$repo" "$other"
  commit "$other" "2024-01-02T03:04:05+09:00"
  mkdir "$work/links"
  current=$work/links/current
  ln -s "$repo" "$current"
  git_wrapper "$repo"
  configure "$current" "$out" -D "GIT_EXECUTABLE=$work/git"
  step "the tree through a link"
  build_and_expect_head "$current" "$out"
  step "the link pointed at a clone"
  ln -sfn "$other" "$current"
  build_and_expect_head "$current" "$out"
  step "the link pointed back, at an older commit"
  commit "$repo" "2024-02-03T04:05:06+09:00"
  ln -sfn "$repo" "$current"
  build_and_expect_head "$current" "$out"
  # Between two linked worktrees, on branches in folders of their own.
  step "the link pointed at a linked worktree"
  git -C "$repo" worktree add -q -b one/x "$work/one"
  git -C "$repo" worktree add -q -b two/x "$work/two"
  ln -sfn "$work/one" "$current"
  build_and_expect_head "$current" "$out"
  step "the link pointed at another linked worktree"
  git -C "$work/two" commit -q --allow-empty -m two
  ln -sfn "$work/two" "$current"
  build_and_expect_head "$current" "$out"
  # .git itself a link to a Git directory, pointed at another's; then a .git
  # file, rewritten to name another.
  step "a .git link"
  mv "$other/.git" "$work/other.git"
  ln -s "$work/other.git" "$other/.git"
  ln -sfn "$other" "$current"
  build_and_expect_head "$current" "$out"
  step "the .git link pointed at another Git directory"
  ln -sfn "$repo/.git" "$other/.git"
  build_and_expect_head "$current" "$out"
  step "a .git file"
  rm "$other/.git"
  echo "gitdir: $work/other.git" >"$other/.git"
  build_and_expect_head "$current" "$out"
  step "the .git file rewritten to name another Git directory"
  echo "gitdir: $repo/.git" >"$other/.git"
  build_and_expect_head "$current" "$out"
  # A .git file that names its Git directory through a link of a folder of
  # its own, which is then pointed at another.
  step "a .git file that names a link"
  mkdir "$work/git-links"
  ln -s "$work/other.git" "$work/git-links/git-dir"
  echo "gitdir: $work/git-links/git-dir" >"$other/.git"
  build_and_expect_head "$current" "$out"
  step "the link that the .git file names pointed at another Git directory"
  ln -sfn "$repo/.git" "$work/git-links/git-dir"
  build_and_expect_head "$current" "$out"
  # A linked worktree whose .git is a link to its folder in the Git
  # directory, and whose commondir names the common dir through a link,
  # which is then pointed at another Git directory with the branch elsewhere.
  step "a worktree's .git and commondir through links"
  ln -s "$repo/.git" "$work/git-links/common"
  echo "$work/git-links/common" >"$repo/.git/worktrees/one/commondir"
  rm "$work/one/.git"
  ln -s "$repo/.git/worktrees/one" "$work/one/.git"
  ln -sfn "$work/one" "$current"
  build_and_expect_head "$current" "$out"
  step "the commondir's link pointed at another Git directory"
  git --git-dir="$work/other.git" branch one/x main
  ln -sfn "$work/other.git" "$work/git-links/common"
  build_and_expect_head "$current" "$out"
  step "the tree's link pointed at the clone again"
  ln -sfn "$other" "$current"
  build_and_expect_head "$current" "$out"
  # The branches' folder a link inside the Git directory, pointed at a copy,
  # with its old times, in which the branch is at the commit before.
  step "the branches' folder a link"
  refs=$repo/.git/refs
  before=$(git -C "$repo" rev-parse HEAD~1)
  mv "$refs/heads" "$repo/.git/heads-1"
  cp -a "$repo/.git/heads-1" "$repo/.git/heads-2"
  echo "$before" >"$repo/.git/heads-2/main"
  touch -r "$repo/.git/heads-1/main" "$repo/.git/heads-2/main"
  ln -s ../heads-1 "$refs/heads"
  build_and_expect_head "$current" "$out"
  step "the branches' link pointed at an older copy"
  ln -sfn ../heads-2 "$refs/heads"
  build_and_expect_head "$current" "$out"
  step "the tree's link pointed elsewhere with Git failing"
  touch "$work/git-fails"
  ln -sfn "$repo" "$current"
  expect_stop "cannot stand in: HEAD may have moved since" build "$out"
  ;;
repointed-times-kept)
  # A file on the way to the Git directory whose text names a directory (a
  # linked worktree's .git file, its commondir, a submodule's .git file)
  # rewritten to name another one, its old time kept as `cp -p`, `rsync -a`
  # and `touch -r` keep it, and then a Git command that writes where the
  # build watches: the next plain build stamps the commit that Git finds
  # now. A commondir rewritten in place, with a new time, makes the next
  # build stamp by itself. After that the build watches what Git found: a
  # move that only the directories named now see is picked up too. After
  # each, a build does nothing.
  [[ $ref_format == files ]] || git config --global init.defaultRefFormat "$ref_format"
  for name in a b c; do
    git -C "$repo" worktree add -q -b "wt-$name" "$work/wt-$name"
  done
  git -C "$repo" worktree add -q -b w2 "$work/w2"
  git -C "$work/w2" commit -q --allow-empty -m "on w2"
  # Another repository, with the branches of two of those worktrees at
  # another commit.
  other=$work/other
  git clone -q "$repo" "$other"
  commit "$other" "2024-01-02T03:04:05+09:00"
  git -C "$other" branch wt-b
  git -C "$other" branch wt-c
  # A submodule on its branch, and a linked worktree of the submodule's
  # repository on another branch.
  super=$work/super
  git init -q "$super"
  git -C "$super" -c protocol.file.allow=always submodule add -q "$repo" sub
  git -C "$super/sub" worktree add -q -b b "$work/sub-b"
  git -C "$work/sub-b" commit -q --allow-empty -m "on b"
  # says_kept <file> <text>: <file> says <text>, with the time it had.
  says_kept() {
    cp -p "$1" "$work/kept"
    printf '%s\n' "$2" >"$1"
    touch -r "$work/kept" "$1"
  }
  # <tree>|<rewrite>|<Git command after it>|<a move that the directories named now alone see>
  rewrites=(
    "$work/wt-a|says_kept '$work/wt-a/.git' 'gitdir: $repo/.git/worktrees/w2'|git -C '$work/wt-a' commit -q --allow-empty -m 'on w2 now'|git -C '$work/wt-a' checkout -q --detach HEAD~1"
    "$work/wt-b|says_kept '$repo/.git/worktrees/wt-b/commondir' '$other/.git'|git -C '$repo' commit -q --allow-empty -m main|git -C '$other' branch -f wt-b HEAD~1"
    "$work/wt-c|echo '$other/.git' >'$repo/.git/worktrees/wt-c/commondir'|true|git -C '$other' branch -f wt-c HEAD~1"
    "$super/sub|says_kept '$super/sub/.git' 'gitdir: ../.git/modules/sub/worktrees/sub-b'|git -C '$super/sub' commit -q --allow-empty -m 'on b now'|git -C '$super/sub' checkout -q --detach HEAD~1"
  )
  for row in "${rewrites[@]}"; do
    IFS='|' read -r tree rewrite command move <<<"$row"
    build_dir=$work/build-$(basename "$tree")
    configure "$tree" "$build_dir"
    build_and_expect_head "$tree" "$build_dir"
    for change in "$rewrite && $command" "$move"; do
      step "$change"
      before=$(head_id "$tree")
      eval "$change" || fail "[$change] failed"
      [[ $(head_id "$tree") != "$before" ]] || fail "[$change] did not move HEAD of $tree"
      build_and_expect_head "$tree" "$build_dir"
    done
  done
  ;;
watch-limits)
  # More files to watch than the build has links for: the tree reached
  # through a path of one symbolic link more than the build has, each in a
  # folder of its own, puts as many folders on the way to its Git directory,
  # before HEAD and its branch. Then every build stamps, and no commit is
  # missed. Each link leads to a plain folder, so that the system resolves
  # none inside another: through a chain of links that lead through links,
  # as deep as it is long, a loaded run once failed to open a file of the
  # tree. How many links the build has, tests/CMakeLists.txt takes from it.
  links=${TEST_LINK_COUNT:-}
  [[ $links =~ ^[0-9]+$ ]] || fail "TEST_LINK_COUNT is not set: run the test with ctest, which sets it"
  mkdir "$work/way-0"
  target=$work/way-0
  for ((n = 1; n <= links; n++)); do
    mkdir "$work/way-$n"
    ln -s "$work/way-$n" "$work/way-$((n - 1))/link"
    target+=/link
  done
  ln -s "$repo" "$work/way-$links/tree"
  target+=/tree
  configure "$target" "$out"
  too_many="that a build can watch: every build stamps again. A shorter way from the tree to its Git directory"
  expect_in "$work/configure.log" "$too_many"
  for n in 1 2; do
    step "round $n with more files than links"
    build "$out"
    expect_in "$work/build.log" "Stamping the build information"
    expect_one_line "$work/build.log" "$too_many"
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
    commit "$repo" "2024-01-0${n}T03:04:05+09:00"
    build "$out"
    expect_one_line "$work/build.log" "$too_many"
    expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
  done

  # A layout of the refs that the build does not know: a branch written by
  # another tool, without the line break that Git writes (Git reads it all
  # the same). Every build asks Git again and says so, until the branches
  # are written as Git writes them, as the way out says.
  step "a branch without its line break"
  configure "$repo" "$work/layout-build"
  build "$work/layout-build"
  printf '%s' "$(head_id "$repo")" >"$repo/.git/refs/heads/main"
  unknown="in a way that this build does not know: every build asks Git for the commit again. \`git pack-refs --all\`"
  for n in 1 2; do
    build "$work/layout-build"
    expect_one_line "$work/build.log" "$unknown"
    expect_tool "$work/layout-build" "$(head_id "$repo")" "$(head_date "$repo")"
  done
  step "the branches packed"
  git -C "$repo" pack-refs --all
  build "$work/layout-build"
  expect_quiet "$work/build.log"
  expect_noop "$work/layout-build"
  ;;
packed-worktree)
  # A linked worktree on a packed branch, among two thousand packed refs,
  # whose build watches the packed refs in the common Git directory: the
  # branch moved from the main worktree by Git, which writes it loose and
  # packs it again, and by another writer that puts a new packed-refs in
  # place the way Git does (a new file renamed over the old one) and touches
  # nothing under refs/, also with whole-second times, as a repository
  # unpacked from tar has them, where the new file has the old one's time and
  # size, and then Git writes beside the worktree's HEAD. Each is picked up
  # by the next plain build of the linked worktree.
  [[ $ref_format == files ]] || fail "the packed refs are those of the files ref store"
  git -C "$repo" branch side
  many_refs "$repo"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  git -C "$repo" pack-refs --all
  wt=$work/wt
  git -C "$repo" worktree add -q "$wt" side
  [[ ! -e $repo/.git/refs/heads/side ]] || fail "the branch side is not packed alone"
  configure "$wt" "$out"
  build_and_expect_head "$wt" "$out"
  packed=$repo/.git/packed-refs back=$(git -C "$repo" rev-parse main~1)
  # put_packed <id> [touch option...]: a new packed-refs put in place, in
  # which side is at <id>, dated as the options say.
  put_packed() {
    sed "s|^[0-9a-f]* refs/heads/side\$|$1 refs/heads/side|" "$packed" >"$packed.new"
    [[ $# == 1 ]] || touch "${@:2}" "$packed.new"
    mv "$packed.new" "$packed"
  }
  moves=(
    "git -C '$repo' update-ref refs/heads/side main && git -C '$repo' pack-refs --all"
    "put_packed $back"
    "put_packed $(head_id "$repo") -d @$(($(date +%s) - 10)) && git -C '$wt' status"
    "put_packed $back -r '$packed' && git -C '$wt' status"
  )
  for move in "${moves[@]}"; do
    step "$move"
    before=$(head_id "$wt")
    eval "$move" || fail "[$move] failed"
    [[ $(head_id "$wt") != "$before" && ! -e $repo/.git/refs/heads/side ]] ||
      fail "[$move] did not move the packed branch"
    build_and_expect_head "$wt" "$out"
  done
  ;;
work-tree-elsewhere)
  # A copy of a submodule's checkout beside it, as one makes to try a change:
  # its .git file names the submodule's Git directory, which names the
  # checkout as its work tree (core.worktree). The copy is not the top of that
  # work tree, whose commit would follow the checkout's and not the copy's,
  # and the configure step stops. (Git looks no further than the copy, which
  # has a .git of its own, for the repository around it.)
  super=$work/super
  git init -q "$super"
  git -C "$super" -c protocol.file.allow=always submodule add -q "$repo" sub
  commit "$super" "2024-01-02T03:04:05+09:00"
  cp -R "$super/sub" "$super/copy"
  expect_eq "the work tree of the copy" "$(cd "$super/sub" && pwd -P)" \
    "$(git -C "$super/copy" rev-parse --show-toplevel)"
  expect_stop "is not the top of its own Git work tree: Git takes $(cd "$super/sub" && pwd -P) for it" \
    configure "$super/copy" "$work/copy-build"
  ;;
too-old)
  # A Git too old for the repository's ref store says so in a fresh build.
  ! git_makes --ref-format=reftable || skip machine "$(git --version) reads every ref store, reftable too"
  git clone -q "$repo" "$work/future"
  git -C "$work/future" config core.repositoryformatversion 1
  git -C "$work/future" config extensions.refstorage reftable
  expect_stop "refstorage" configure "$work/future" "$work/future-build"
  expect_in "$work/configure.log" "is too old for this repository"
  ;;
foreign-owner)
  # Git refuses a tree that another user owns, as with `sudo make install`
  # after building as yourself: the commit stamped before stands in while
  # HEAD is where it was, and once HEAD has moved the build stops and says
  # why, never stamping the commit before.
  [[ $(id -u) == 0 ]] || skip machine "giving the tree to another user needs root"
  # In German, where Git speaks it, the build still tells Git's refusal for
  # what it is and gives its advice.
  if grep -qi '^de_DE.utf-\?8$' <<<"$(locale -a 2>/dev/null)"; then
    export LC_ALL=de_DE.UTF-8 LANGUAGE=de
  fi
  step "a tree of another user"
  configure "$repo" "$out"
  build "$out"
  stamped=$(head_id "$repo")
  chown -R nobody "$repo"
  ! git -C "$repo" rev-parse HEAD >/dev/null 2>&1 || skip machine "$(git --version) trusts trees of other users"
  configure "$repo" "$out"
  expect_in "$work/configure.log" "dubious ownership"
  expect_in "$work/configure.log" "Keeping the commit stamped by an earlier build"
  build "$out"
  expect_tool "$out" "$stamped" "$first_date"
  cmake --install "$out" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
    fail "install: $(cat "$work/install.log")"
  # The owner works in the tree without moving HEAD: the index is written
  # beside HEAD, a branch beside HEAD's, and the values still stand.
  step "the owner's work that leaves HEAD alone"
  touch "$repo/new file"
  git -c safe.directory='*' -C "$repo" add "new file"
  git -c safe.directory='*' -C "$repo" branch side
  chown -R nobody "$repo"
  configure "$repo" "$out"
  expect_in "$work/configure.log" "Keeping the commit stamped by an earlier build"
  # The owner commits.
  step "the owner's commit"
  git -c safe.directory='*' -C "$repo" commit -q --allow-empty -m "by the owner"
  chown -R nobody "$repo"
  expect_stop "cannot stand in: HEAD may have moved since" build "$out"
  expect_in "$work/build.log" "git config --global --add safe.directory '$repo'"
  # Trusted as the message says, the tree builds right.
  step "the tree trusted"
  git config --global --add safe.directory "$repo"
  build_and_expect_head "$repo" "$out"
  ;;
open-files)
  # A Git that fails for want of file handles after a commit: the build
  # stops rather than stamp the commit before. Git alone is short of them,
  # while $work/short exists.
  cat >"$work/git-short" <<EOF
#!/usr/bin/env bash
[[ ! -e "$work/short" ]] || ulimit -n 3
exec "$git" "\$@"
EOF
  chmod +x "$work/git-short"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git-short"
  build "$out"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  touch "$work/short"
  expect_stop "cannot stand in: HEAD may have moved since" build "$out"
  expect_in "$work/build.log" "\`git rev-parse\` failed"
  rm "$work/short"
  build_and_expect_head "$repo" "$out"
  ;;
autocrlf-clone)
  # A clone made where Git converts line ends, core.autocrlf=true (as Git
  # for Windows sets it for every repository, or a Windows checkout used
  # from WSL): every file keeps the bytes it has in the repository, and the
  # README's first command builds and runs the tool (given all that it
  # looks for, so that it installs nothing).
  need g++:g++
  full=$work/full
  copy_project "$full" tests tools bench .ci .clang-format .gitignore RELEASING.md
  git init -q "$full"
  commit "$full" "2015-03-05T23:12:05-05:00"
  git config --global core.autocrlf true
  git clone -q "$full" "$work/clone"
  diff -rq -x .git "$full" "$work/clone" >"$work/diff.log" ||
    fail "a clone with core.autocrlf=true differs from the repository: $(cat "$work/diff.log")"
  # The CMake and the Ninja of the suite first on PATH.
  mkdir "$work/tools-bin"
  ln -s "${TEST_CMAKE:-$(type -P cmake)}" "$work/tools-bin/cmake"
  ln -s "$ninja" "$work/tools-bin/ninja"
  (cd "$work/clone" && PATH=$work/tools-bin:$PATH bash tools/build-and-run.sh) >"$work/run.log" 2>&1 ||
    fail "tools/build-and-run.sh in the clone failed: $(cat "$work/run.log")"
  expect_eq "the last lines of tools/build-and-run.sh" "$(expected_output "$(head_id "$full")" "$first_date")" \
    "$(tail -n 3 "$work/run.log")"
  ;;
sparse-checkout)
  # A checkout of all but tests/, as a packager or an embedding project
  # makes one: with the tests on, as BUILD_TESTING is by default, it
  # configures, says that the tests are off, and builds HEAD.
  cp -R "$source_dir/tests" "$repo/"
  commit "$repo" "2024-01-02T03:04:05+09:00"
  sparse=$work/sparse
  git clone -q --no-checkout "$repo" "$sparse"
  git -C "$sparse" config core.sparseCheckout true
  printf '%s\n' '/*' '!/tests/' >"$sparse/.git/info/sparse-checkout"
  git -C "$sparse" read-tree -mu HEAD
  [[ -f $sparse/CMakeLists.txt && ! -e $sparse/tests ]] || fail "the sparse checkout holds: $(ls -A "$sparse")"
  configure "$sparse" "$work/sparse-build" -D BUILD_TESTING=ON
  expect_in "$work/configure.log" "This tree has no tests/: the tests are switched off"
  build_and_expect_head "$sparse" "$work/sparse-build"
  ;;
*) fail "no test case $1" ;;
esac
