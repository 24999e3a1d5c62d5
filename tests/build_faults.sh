# Builds of a throw-away repository under the faults that a user's machine
# has, with real CMake and Git: a full disk, a kill -9 of the whole build at
# chosen moments, a file or a clock an hour ahead, a clock stepped back, two
# builds of one tree at once, and a build tree that may not be written. After
# each, the tool is never wrong, and a plain build puts everything right.
#   build_faults.sh <case> [generator]
source "$(dirname "$0")/test_lib.sh"
generator=${2:-Ninja}
source "$(dirname "$0")/build_lib.sh"

repo=$work/repo
out=$work/build

# The CMake of the suite, for commands that start it themselves.
cmake_program=${TEST_CMAKE:-$(type -P cmake)}

# faked_clock <offset>: a command prefix that moves the clock of every program
# started under it by <offset>, as faketime does, but for Ninja's and Make's
# own: Ninja 1.12 and later record in their log the start time of a step as
# their clock tells it, and a build after that, with the clock right, would
# compare the files with a time an hour off, as after any clock set back. The
# fault here is the stamp's and the compiler's.
faked_clock() {
  runner=(env FAKETIME_SKIP_CMDS=ninja,make,gmake faketime -f "$1")
}

# The fixture: a repository, and a build of it with the wrapped Git.
setup() {
  new_repo "$repo"
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git"
  build "$out"
}

# The values of HEAD as the tool prints them.
expect_tool_head() {
  expect_tool "$out" "$(head_id "$repo")" "$(head_date "$repo")"
}

# The shim that faulty_writes preloads.
build_shim() {
  need build-essential:cc
  cc -shared -fPIC -O2 -Wall -Wextra -o "$work/faulty_writes.so" "$(dirname "$0")/faulty_writes.c" \
    -ldl || fail "cannot build the shim"
}

# faulty_writes <full|slow> <command>...: runs the command with the writes
# into the files directly in the build's build_info folder failing with
# ENOSPC, or the reads and writes there each taking 0.3 seconds.
faulty_writes() {
  FAULTY_WRITES=$1 FAULTY_DIR=$(cd "$out/build_info" && pwd -P) \
    LD_PRELOAD=$work/faulty_writes.so "${@:2}"
}

# The tool as it is now, or "absent".
tool_output() {
  if [[ -x $out/version_report/tovaro-quil-version ]]; then
    "$out/version_report/tovaro-quil-version"
    echo .
  else
    echo absent
  fi
}

# How long strace holds each call that can be a kill point: time enough to
# see it in the trace and kill the build there.
hold_us=300000

# killed_build <point> <date>: runs a build under strace, holding the calls
# that can be kill points, and kills every process of the build (all of the
# session: Ninja gives each command a process group of its own) while the
# first call of <point> is held:
#   source-truncated  the stamp opened build_info.cpp for writing
#   source-written    build_info.cpp holds the new text (the stamp wrote into
#                     it or renamed a file onto it)
#   clock-wait        the stamp wrote the new text (holding <date>) into any
#                     file of its folder; with whole-second times it is then
#                     waiting for the clock
#   marker            the stamp touched, renamed onto or removed the step's
#                     output (build_info.marker, build_info.stamp before)
#   compile           the compiler opened build_info.cpp
#   step-<n>          the stamp made its n-th rename, unlink or touch
# The calls held are those that open build_info.cpp, or else every rename,
# unlink and touch: rare in a build but for the stamp. Returns 1 when the
# build ended without reaching <point>, 2 when the kill came too late (on a
# busy machine): the build was killed somewhere after <point>.
killed_build() {
  local point=$1 log=$work/strace.log bi=$out/build_info
  local -a calls=(-e trace=write,rename,renameat,renameat2,unlink,unlinkat,utimensat
    -e inject=rename,renameat,renameat2,unlink,unlinkat,utimensat:delay_exit="$hold_us")
  if [[ $point == source-truncated || $point == compile ]]; then
    calls=(-P "$bi/build_info.cpp" -e trace=openat -e inject=openat:delay_exit="$hold_us")
  fi
  : >"$log"
  setsid strace -f --seccomp-bpf -qq -s 4096 -y -o "$log" "${calls[@]}" "$cmake_program" --build "$out" \
    >"$work/killed.log" 2>&1 &
  local leader=$! seen=0 steps=0 line pid role
  disown
  while kill -0 "$leader" 2>/dev/null; do
    while read -r line pid; do
      seen=$line
      role=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
      if [[ $point == compile ]]; then
        [[ $role != cmake ]] || continue
      else
        [[ $role == cmake ]] && tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qx -- -P || continue
        [[ $point != step-* ]] || ((++steps == ${point#step-})) || continue
      fi
      kill_session "$leader"
      # The kill came while the call was held if it was that process's last.
      if [[ $line != "$(awk -v pid="$pid" '$1 == pid && $2 !~ /^(\+\+\+|---)$/ { last = NR }
                         END { print last }' "$log")" ]]; then
        echo "note: the kill at $point came after the process had gone on"
        return 2
      fi
      echo "killed at $point: $(sed -n "${line}p" "$log" | cut -c1-200)"
      return 0
    done < <(held_calls "$point" "$2" "$bi" "$seen" <"$log")
    sleep 0.02
  done
  return 1
}

# held_calls <point> <date> <folder> <line>: the lines after <line> of the
# trace on standard input that are held calls of <point>, as "<line> <pid>".
held_calls() {
  awk -v point="$1" -v text="$2" -v bi="$3" -v seen="$4" '
    # The last quoted path of a call: what a rename makes, what is touched.
    function target(call, parts, n) {
      n = split(call, parts, "\"")
      return parts[n - 1]
    }
    {
      pid = $1
      call = $0
      sub(/^[0-9]+ +/, "", call)
      # A call that another process interrupted in the trace: join the parts.
      if (call ~ / <unfinished \.\.\.>$/) {
        part[pid] = substr(call, 1, length(call) - 16)
        next
      }
      if (call ~ /^<\.\.\. [a-z0-9_]+ resumed>/) {
        sub(/^<\.\.\. [a-z0-9_]+ resumed>/, "", call)
        call = part[pid] call
      }
      name = call
      sub(/\(.*/, "", name)
      if (name == "write" && index(call, text) && match(call, /^write\([0-9]+</)) {
        file = substr(call, RLENGTH + 1)
        sub(/>.*/, "", file)
        rest = substr(file, length(bi) + 2)
        if (substr(file, 1, length(bi) + 1) == bi "/" && index(rest, "/") == 0)
          wrote[pid] = 1
        if (file == bi "/build_info.cpp")
          placed[pid] = 1
      }
      if (name ~ /^rename/ && target(call) == bi "/build_info.cpp")
        placed[pid] = 1
      if (NR <= seen || call !~ / \(DELAYED\)$/)
        next
      if (point == "source-truncated" && name == "openat" && call ~ /O_WRONLY|O_RDWR|O_TRUNC/ ||
          point == "compile" && name == "openat" ||
          point == "source-written" && placed[pid] ||
          point == "clock-wait" && wrote[pid] ||
          point == "marker" && name ~ /^(utimensat|rename|unlink)/ &&
            target(call) ~ /\/build_info\/build_info[.](marker|stamp)$/ ||
          point ~ /^step-/)
        print NR, pid
    }'
}

# session_members <id>: the processes of the session but its leader, zombies
# left out, from /proc/<pid>/stat: "<pid> (<name>) <state> <ppid> <pgrp>
# <session> ...".
session_members() {
  local stat fields state ppid pgrp sid
  for stat in /proc/[0-9]*/stat; do
    { fields=$(<"$stat"); } 2>/dev/null || continue
    read -r state ppid pgrp sid _ <<<"${fields##*) }"
    [[ $sid != "$1" || $state == Z || ${stat//[^0-9]/} == "$1" ]] || echo "${stat//[^0-9]/}"
  done
}

# kill_session <id>: kills every process of the session, the leader last so
# that it traces the others to their end.
kill_session() {
  local others
  while others=$(session_members "$1") && [[ -n $others ]]; do
    # shellcheck disable=SC2086
    kill -9 $others 2>/dev/null || true
    sleep 0.01
  done
  kill -9 "$1" 2>/dev/null || true
  while kill -0 "$1" 2>/dev/null; do
    sleep 0.01
  done
}

case $1 in
full-disk)
  build_shim
  setup
  full_build() {
    faulty_writes full cmake --build "$out" >"$work/build.log" 2>&1
  }
  # expect_kept <when>: the tool prints what it was built with before, or is
  # gone; it never gets values that no build has checked.
  expect_kept() {
    local now
    now=$(tool_output)
    [[ $now == absent || $now == "$before" ]] ||
      fail "$1, the tool prints [$now], built before: [$before]"
  }
  # A commit, built with the disk full: the build stops and says why.
  before=$(tool_output)
  commit "$repo" "2024-01-02T03:04:05+09:00"
  ! full_build || fail "a build with a full disk succeeded: $(cat "$work/build.log")"
  tr -s ' \n' '  ' <"$work/build.log" |
    grep -qE "cannot write [^ ]*/build_info/[^ ]*: No space left on device" ||
    fail "the build does not say which file it cannot write and why: $(cat "$work/build.log")"
  # Then Git fails, as for an install as another user, in the configure step
  # and the build (both stamp): the values of the last good build are kept,
  # or the build stops.
  touch "$work/git-fails"
  { cmake "$out" >"$work/configure.log" 2>&1 && build "$out" 2>/dev/null; } || true
  expect_kept "with Git failing after a full disk"
  # A revision record left empty, as a full disk left it before, is no
  # earlier build: with Git failing, the build stops.
  : >"$out/build_info/revision.cmake"
  ! { cmake "$out" >"$work/configure.log" 2>&1 && build "$out" 2>/dev/null; } ||
    fail "with Git failing, an empty revision record was taken for an earlier build"
  expect_kept "with Git failing and an empty revision record"
  # Git back and the disk freed: a plain build is right.
  rm "$work/git-fails"
  expect_head "$repo" "$out"

  # Git failing and the disk full in the same build, after a commit; then
  # both gone, a plain build is right.
  before=$(tool_output)
  commit "$repo" "2025-02-03T04:05:06+00:00"
  touch "$work/git-fails"
  full_build || true
  expect_kept "with Git failing and the disk full"
  rm "$work/git-fails"
  expect_head "$repo" "$out"
  ;;
kill | kill-whole-seconds)
  need strace:strace
  if [[ $1 == kill-whole-seconds ]]; then
    [[ $(id -u) == 0 ]] || skip "a file system with whole-second times is mounted as root only"
    need e2fsprogs:mkfs.ext4
    truncate -s 64M "$work/coarse.img"
    mkfs.ext4 -q -I 128 "$work/coarse.img" >/dev/null 2>&1
    mkdir "$work/coarse"
    mount -o loop "$work/coarse.img" "$work/coarse" 2>/dev/null || skip "no loop device to mount"
    trap 'umount "$work/coarse"; rm -rf "$work"' EXIT
    repo=$work/coarse/repo out=$work/coarse/build
  fi
  setup
  # Each row: a commit, then a build killed with every process it started
  # while the stamp (or the compiler) is held at the call named; with "yes",
  # a commit lands during the stamp, after Git has told which commit HEAD is.
  # With whole-second times the object compiled from the old source shares
  # the second in which the new one is written. The next plain build must
  # print HEAD. Last, with file times as most file systems have them, a kill
  # at each rename, unlink and touch of the stamp in turn, up to the last.
  rows=("source-truncated no" "source-written no" "clock-wait no" "marker yes" "compile no")
  [[ $1 == kill-whole-seconds ]] || for step in {1..40}; do
    rows+=("step-$step no")
  done
  tries=0
  for ((i = 0; i < ${#rows[@]}; ++i)); do
    read -r point during <<<"${rows[i]}"
    if [[ $1 == kill-whole-seconds ]]; then
      # The object compiled anew, from the source as it is, at the start of a
      # second: the commit and the stamp that follow are in the same second.
      sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
      touch "$out/build_info/build_info.cpp"
      cmake --build "$out" --target tovaro_quil_build_info >"$work/build.log" 2>&1 ||
        fail "the object alone does not build: $(cat "$work/build.log")"
    fi
    commit "$repo" "@$(date +%s) +0000"
    date=$(head_date "$repo")
    [[ $during == no ]] || touch "$work/commit-now"
    killed=0
    killed_build "$point" "$date" || killed=$?
    rm -f "$work/commit-now"
    if [[ $1 == kill ]]; then
      # The next build is right. A kill after the marker took its place but
      # before Ninja read the depfile leaves Ninja 1.11's deps log behind the
      # marker: with CMake 3.29 and later the build after may stamp once more,
      # as after configuring, and from then on a build does nothing.
      build "$out"
      expect_tool_head
      build "$out"
      expect_noop "$out"
    else
      # Where times have whole seconds every build may stamp again.
      build "$out"
      expect_tool_head
    fi
    if ((killed == 1)); then
      case $point in
      step-*) break ;;
      # A stamp that never writes into build_info.cpp, or makes no call
      # after writing the new text, has no such moment.
      source-truncated | clock-wait) echo "note: the build never reached $point" ;;
      *) fail "the build ended before the kill point $point: $(cat "$work/killed.log")" ;;
      esac
    elif ((killed == 2 && ++tries < 3)); then
      i=$((i - 1)) # the same row again
      continue
    fi
    tries=0
  done
  ;;
wait-deadline)
  need faketime:faketime
  setup
  # As dpkg sets it, from the changelog: the time of a release, in the past.
  export SOURCE_DATE_EPOCH=1425564725
  # Each row: a commit, then a build with the clock, HEAD or the source an
  # hour ahead of the file times. The build returns within seconds and the
  # tool prints HEAD; so does a plain build after the next commit.
  for ahead in clock head source; do
    commit "$repo" "@$(date +%s) +0000"
    runner=()
    case $ahead in
    clock) faked_clock +1h ;;
    head) touch -d "+1 hour" "$repo/.git/HEAD" ;;
    source) touch -d "+1 hour" "$out/build_info/build_info.cpp" ;;
    esac
    started=$(date +%s%N)
    timeout 60 "${runner[@]}" "$cmake_program" --build "$out" >"$work/build.log" 2>&1 ||
      fail "with the $ahead an hour ahead the build failed ($?): $(cat "$work/build.log")"
    elapsed=$((($(date +%s%N) - started) / 1000000))
    echo "with the $ahead an hour ahead: $elapsed ms"
    ((elapsed < 20000)) || fail "with the $ahead an hour ahead the build took $elapsed ms"
    expect_tool_head
    commit "$repo" "@$(date +%s) +0000"
    build "$out"
    expect_tool_head
  done
  ;;
clock-back)
  need faketime:faketime
  setup
  # A commit, then a build with the clock an hour back as faketime makes it
  # (for the times that programs set, not for those the kernel sets); then a
  # commit after the source and its object were made an hour ahead of the
  # clock, as when the clock is stepped back. Either way the build returns
  # and compiles the new source.
  for back in faked stepped; do
    commit "$repo" "@$(date +%s) +0000"
    runner=()
    if [[ $back == faked ]]; then
      faked_clock -1h
    else
      touch -d "+1 hour" "$out/build_info/build_info.cpp" "$(find "$out" -name build_info.cpp.o)"
    fi
    timeout 60 "${runner[@]}" "$cmake_program" --build "$out" >"$work/build.log" 2>&1 ||
      fail "with the clock $back back the build failed ($?): $(cat "$work/build.log")"
    expect_tool_head
    expect_head "$repo" "$out"
  done
  ;;
two-at-once)
  build_shim
  setup
  # Each round: a commit, then two builds of the tree, the second started a
  # little after the first, with every read and write in the build_info
  # folder taking 0.3 seconds, as on a slow disk: a file that is written
  # where it lies stays short long enough for the other build to compile. No
  # build may compile a short source or stop in the stamp; the build after
  # the rounds prints HEAD.
  for start in 0 0.3 0.35 0.4 0.45 0.5; do
    commit "$repo" "@$(date +%s) +0000"
    faulty_writes slow cmake --build "$out" >"$work/first.log" 2>&1 &
    first=$!
    sleep "$start"
    faulty_writes slow cmake --build "$out" >"$work/second.log" 2>&1 &
    second=$!
    for build in first second; do
      wait "${!build}" && continue
      what="with the second build started $start s after the first, the $build"
      ! grep -qE "undefined reference|build_info\.cpp:[0-9]+:[0-9]+: error" "$work/$build.log" ||
        fail "$what compiled a short source: $(cat "$work/$build.log")"
      ! grep -q "CMake Error" "$work/$build.log" || fail "$what stopped: $(cat "$work/$build.log")"
      # Not the stamp's doing: Make and Ninja do not lock a build tree.
      echo "note: $what failed: $(cat "$work/$build.log")"
    done
  done
  expect_head "$repo" "$out"
  ;;
read-only)
  if [[ $(id -u) == 0 ]]; then
    # Root writes whatever the modes say: this case runs as nobody, from a
    # copy of the project that nobody can read.
    need util-linux:setpriv
    as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    "${as_nobody[@]}" test -x "$git" || skip "nobody cannot run $git"
    copy_project "$work/project"
    cp -R "$source_dir/tests" "$work/project/"
    chmod -R go+rX "$work"
    # Started where nobody may be: CMake 3.31 and later stop in a working
    # folder that they cannot enter, as the build folder of a suite root runs.
    cd "$work"
    status=0
    "${as_nobody[@]}" bash "$work/project/tests/build_faults.sh" "$@" || status=$?
    exit "$status"
  fi
  trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
  setup
  # A commit, then a build with the stamp's folder, or the whole build tree,
  # made read-only: the build stops and names the file it cannot write and
  # why. Writable again, a plain build prints HEAD.
  for part in folder tree; do
    commit "$repo" "@$(date +%s) +0000"
    if [[ $part == folder ]]; then
      find "$out/build_info" -maxdepth 1 -exec chmod a-w {} +
    else
      chmod -R a-w "$out"
    fi
    ! build "$out" 2>/dev/null || fail "built into a read-only $part"
    tr -s ' \n' '  ' <"$work/build.log" |
      grep -qE "$out/[^ ]*: Permission denied|Permission denied\)?:? $out/" ||
      fail "the build does not say which file it cannot write and why: $(cat "$work/build.log")"
    chmod -R u+w "$out"
    expect_head "$repo" "$out"
  done
  ;;
*) fail "no test case $1" ;;
esac
