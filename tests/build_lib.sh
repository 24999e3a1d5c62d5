# Helpers for the tests that configure and build copies of the project with
# real CMake and Git. Sourced after test_lib.sh.

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
generator=${generator:-Ninja}

# git_bin <git> <dir>: a folder <dir> that holds <git>, as `git`, and the
# git-* helpers beside it (git-upload-pack for a local fetch or clone), to go
# first on PATH: every `git` then is that Git, and no other program of its
# folder (/usr/bin holds cmake and ninja too) comes first.
git_bin() {
  local helper
  mkdir -p "$2"
  ln -sf "$1" "$2/git"
  for helper in "$(dirname "$1")"/git-*; do
    [[ ! -x $helper ]] || ln -sf "$helper" "$2/"
  done
}

# The Git that the fixtures are made and built with: TEST_GIT, or the one on
# PATH, which a case run without TEST_GIT needs.
[[ -n ${TEST_GIT:-} ]] || need git:git
git=$(command -v "${TEST_GIT:-git}") || fail "TEST_GIT names no Git: $TEST_GIT"
git_bin "$git" "$work/git-bin"
PATH=$work/git-bin:$PATH

# The Ninja and the make that the copies are built with, and their compiler:
# those of the suite, handed over by tests/CMakeLists.txt, or else the ones on
# PATH.
ninja=${TEST_NINJA:-$(type -P ninja || true)}
make_program=$ninja
[[ $generator == Ninja ]] || make_program=${TEST_MAKE:-$(type -P make || true)}
[[ -z ${TEST_CXX:-} ]] || export CXX=$TEST_CXX

# Git in the fixtures answers to no one's own settings. What the builds'
# programs keep in HOME or TMPDIR (the temporary files of a compiler that a
# test kills) goes with the test's folder.
export HOME=$work TMPDIR=$work GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Author GIT_AUTHOR_EMAIL=author@example.com
export GIT_COMMITTER_NAME=Committer GIT_COMMITTER_EMAIL=committer@example.com
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
# Nor does it tidy up in the background: a newer Git starts `git
# maintenance` after a commit and leaves it running, and it writes in .git
# while a test looks at it (chown -R then fails on a lock that went away).
git config --global maintenance.auto false
git config --global gc.auto 0

# copy_project <dir> [entry...]: the files that a build and an install of the
# tool need, and the other entries of the tree named, without Git data. The archive
# revision gets its placeholders, as in a checkout, even when the tests run
# in an unpacked tarball whose archive revision is filled in: a copy is
# stamped from its own repository.
copy_project() {
  mkdir -p "$1"
  (cd "$source_dir" && cp -R CMakeLists.txt CMakePresets.json .gitattributes README.md CHANGELOG.md \
    build_info cmake doc version_report "${@:2}" "$1/")
  printf '%s\n' '$Format:%H$' '$Format:%ct$' >"$1/build_info/archive-revision"
}

# commit <repo> <committer date> [author date]: commits everything in <repo>.
commit() {
  git -C "$1" add -A
  GIT_COMMITTER_DATE=$2 GIT_AUTHOR_DATE=${3:-$2} git -C "$1" commit -q --allow-empty -m "at $2"
}

# new_repo <dir> [git init options]: a copy of the project as a repository,
# on branch main, with one commit whose committer date is the 5th of March
# 2015 in New York, the 6th in UTC.
new_repo() {
  copy_project "$1"
  git init -q "${@:2}" "$1"
  git -C "$1" symbolic-ref HEAD refs/heads/main
  commit "$1" "2015-03-05T23:12:05-05:00" "2001-02-03T04:05:06+00:00"
}
first_date="Fri Mar 06 04:12:05 2015"

configure() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G "$generator" -D "CMAKE_MAKE_PROGRAM=$make_program" \
    -D BUILD_TESTING=OFF -D CMAKE_BUILD_TYPE=Release -D "GIT_EXECUTABLE=$git" "$@" \
    >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log" >&2
    return 1
  }
}

build() {
  cmake --build "$1" >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    return 1
  }
}

# expect_tool <build> <id> <date>: the built tool prints exactly these values.
expect_tool() {
  local want
  want=$(expected_output "$2" "$3"; echo .)
  expect_eq "output of $1" "$want" "$("$1/version_report/tovaro-quil-version"; echo .)"
}

# expect_configured <id> <date> <where from>: the configure step said what it
# stamped, in one line.
expect_configured() {
  expect_in "$work/configure.log" "-- tovaro-quil $version, commit ${1:0:8} of $2 (from $3)"
}

head_id() {
  git -C "$1" rev-parse HEAD
}

# many_refs <repo>: a thousand refs more at HEAD that sort before the
# branches and a thousand that sort after them, as a mirror that fetches
# changes' and pull requests' refs has them. Packed, they fill more than the
# stamp reads at once.
many_refs() {
  local n id
  id=$(git -C "$1" rev-parse HEAD)
  for n in {1..1000}; do
    printf 'create refs/changes/%s %s\ncreate refs/pull/%s/head %s\n' "$n" "$id" "$n" "$id"
  done | git -C "$1" update-ref --stdin
}

# git_makes <git init option>: whether this Git can make a repository so.
git_makes() {
  git init -q "$1" "$(mktemp -d -p "$work")" 2>/dev/null
}

# make_dist <repo> <build>: configures <build> for <repo> and makes the
# release tarball there with the dist target.
make_dist() {
  configure "$1" "$2"
  cmake --build "$2" --target dist >"$work/build.log" 2>&1 || fail "dist: $(cat "$work/build.log")"
}

# build_and_expect <build> <id> <date>: a plain build makes the tool print
# these values, and a build after that does nothing.
build_and_expect() {
  build "$1"
  expect_tool "$1" "$2" "$3"
  expect_noop "$1"
}

# head_date <repo>: the date that the tool prints for HEAD of <repo>, from the
# committer time as Git itself tells it.
head_date() {
  utc_date "$(git -C "$1" log -1 --format=%ct HEAD)"
}

# build_and_expect_head <source> <build>: build_and_expect with the commit
# that HEAD of <source> is at.
build_and_expect_head() {
  build_and_expect "$2" "$(head_id "$1")" "$(head_date "$1")"
}

# expect_noop <build>: a build with nothing changed starts no command at all
# (Ninja says so), or with Makefiles neither stamps nor compiles anything.
expect_noop() {
  if [[ $generator == Ninja ]]; then
    "$ninja" -C "$1" >"$work/build.log" 2>&1 || fail "ninja: $(cat "$work/build.log")"
    expect_in "$work/build.log" "ninja: no work to do."
  else
    local before
    before=$(build_outputs "$1")
    build "$1"
    ! grep -q "Stamping" "$work/build.log" || fail "a build with nothing changed stamped again"
    expect_eq "outputs of a build with nothing changed" "$before" "$(build_outputs "$1")"
  fi
}

# What the build has made, with modification times.
build_outputs() {
  find "$1" \( -name '*.o' -o -name '*.obj' -o -name 'tovaro-quil-version' \) -type f \
    -printf '%P %T@\n' | sort
}

# says <file> <-F|-E> <pattern>: whether the file says <pattern>, a text (-F)
# or a regular expression (-E), however its lines are wrapped. grep is given
# the text whole, not through a pipe: under pipefail, a writer that grep -q
# leaves early dies of SIGPIPE, and a match would read as none.
says() {
  grep -q "$2" -- "$3" <<<"$(tr -s ' \n' '  ' <"$1")"
}

# expect_in <file> <text>: the file says <text>, however its lines are wrapped.
expect_in() {
  says "$1" -F "$2" || fail "$1 does not say [$2]: $(cat "$1")"
}

# expect_one_line <log> <text>: exactly one line of the log says <text>.
expect_one_line() {
  local lines
  lines=$(grep -c -F -- "$2" "$1" || true)
  [[ $lines == 1 ]] || fail "$lines lines of $1 say [$2]: $(cat "$1")"
}

# expect_quiet <log>: the build of that log stamped, if at all, without a
# line of its own: no status line and no warning of CMake's.
expect_quiet() {
  ! grep -q -e '^-- ' -e '^CMake Warning' -- "$1" || fail "the build said more than it did: $(cat "$1")"
}

# expect_stop <message> <configure|build> <arguments>: that step stops, and its
# log says <message>.
expect_stop() {
  local message=$1 step=$2
  shift 2
  ! "$step" "$@" 2>/dev/null || fail "[$step $*] did not stop with [$message]"
  expect_in "$work/$step.log" "$message"
}

# list_folder <folder>: the folder's path, and each of its entries, a line
# each: what the Git of git_wrapper compares the folder with later.
list_folder() {
  echo "$1"
  ls -A "$1"
}

# git_wrapper <repo>: writes $work/git, a Git to configure a build with. It is
# the real one, which notes each call in $work/git-calls, but fails while
# $work/git-fails exists, and commits once in
# <repo>, right after it has told which commit HEAD is, while
# $work/commit-now exists: a commit that lands while a build is stamping.
# While $work/hold-git exists, the first Git to tell which commit HEAD is
# takes it (as $work/git-held) and then waits, for at most 60 seconds,
# until $work/go-git exists: a stamp held once it has read HEAD.
# While $work/commit-at-start exists, which lists a folder as list_folder
# does, the first Git to tell which commit HEAD is while that folder holds
# an entry that the list does not name commits in <repo>, and gives every
# file of <repo>'s Git directory that the commit wrote the time of that
# entry, as a commit in the very tick of the clock in which a stamp made its
# first file there leaves them; it takes $work/commit-at-start (as
# $work/committed-at-start).
# While $work/clock-back exists, which lists a folder as list_folder does,
# the first Git to tell which commit HEAD is while that folder holds entries
# that the list does not name dates those an hour ahead, as a clock stepped
# back an hour right then leaves the files that a stamp has made there so
# far, and takes $work/clock-back (as $work/clock-stepped).
git_wrapper() {
  cat >"$work/git" <<EOF
#!/usr/bin/env bash
printf '%s\\n' "\$*" >>"$work/git-calls"
if [[ -e "$work/git-fails" ]]; then
  echo "fatal: this Git is made to fail" >&2
  exit 128
fi
"$git" "\$@"
status=\$?
# made <list>: the entries of the folder of <list> (see list_folder) that the
# list does not name.
made() {
  comm -13 <(tail -n +2 "\$1" | sort) <(ls -A "\$(head -n 1 "\$1")" | sort)
}
# The Git command, past the options before it (-c <setting>). The stamp
# learns which commit HEAD is from \`git rev-parse\`, or from \`git log\`
# where it knows the repository already: the first of them tells HEAD.
while [[ \${1:-} == -c ]]; do
  shift 2
done
[[ \${1:-} == rev-parse || \${1:-} == log ]] || exit \$status
if [[ -e "$work/commit-now" ]]; then
  rm "$work/commit-now"
  "$git" -C "$1" commit -q --allow-empty -m "during the stamp" || exit 1
fi
if [[ -e "$work/commit-at-start" ]]; then
  mapfile -t made < <(made "$work/commit-at-start")
  if ((\${#made[@]})); then
    start=\$(head -n 1 "$work/commit-at-start")/\${made[0]}
    "$git" -C "$1" commit -q --allow-empty -m "at the stamp's start" &&
      find "$1/.git" -newer "\$start" -exec touch -h -r "\$start" {} + &&
      mv "$work/commit-at-start" "$work/committed-at-start" || exit 1
  fi
fi
if [[ -e "$work/clock-back" ]]; then
  mapfile -t made < <(made "$work/clock-back")
  if ((\${#made[@]})); then
    (cd "\$(head -n 1 "$work/clock-back")" && touch -d "+1 hour" "\${made[@]}") &&
      mv "$work/clock-back" "$work/clock-stepped" || exit 1
  fi
fi
if mv "$work/hold-git" "$work/git-held" 2>/dev/null; then
  for ((waited = 0; waited < 6000; ++waited)); do
    [[ ! -e "$work/go-git" ]] || break
    sleep 0.01
  done
fi
exit \$status
EOF
  chmod +x "$work/git"
}

# expect_packing <configure> <repo> <TGZ|ZIP> <objdump> [emulator...]: the
# release archive of a build of <repo> that the configure command
# <configure> (configure, with the same arguments) has set up, right after
# configuring and right after a commit, with no build between. Plain cpack
# packs HEAD's program with HEAD's time with Make, which builds first; with
# Ninja, which builds nothing, it stops and names the command that builds
# the tree. The package target packs HEAD's program with either, and so does
# cpack after a build and a `git status`, which leaves HEAD where it was.
expect_packing() {
  local configure=$1 repo=$2 kind=$3 way moment build_dir options
  shift 3
  for way in cpack target; do
    for moment in configured committed status; do
      build_dir="$work/packed by $way, $moment"
      "$configure" "$repo" "$build_dir"
      if [[ $moment == committed ]]; then
        build "$build_dir"
        commit "$repo" "2024-01-02T03:04:05+09:00"
      elif [[ $moment == status ]]; then
        build "$build_dir"
        git -C "$repo" status >/dev/null
      fi
      if [[ $way == cpack && $generator == Ninja && $moment != status ]]; then
        ! cpack --config "$build_dir/CPackConfig.cmake" -G "$kind" -B "$work/unbuilt" \
          >"$work/cpack.log" 2>&1 || fail "cpack $moment packed: $(cat "$work/cpack.log")"
        expect_in "$work/cpack.log" "Build the tree first, \`cmake --build \"$build_dir\"\`"
        continue
      fi
      options=(--commit "$(head_id "$repo")")
      [[ $way == cpack ]] || options+=(--target)
      bash "$source_dir/tests/package_test.sh" "${options[@]}" "$build_dir" "$kind" "$@" \
        >"$work/package.log" 2>&1 || fail "packed by $way, $moment: $(cat "$work/package.log")"
    done
  done
}
