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
#   setup [configure options]
setup() {
  new_repo "$repo"
  git_wrapper "$repo"
  configure "$repo" "$out" -D "GIT_EXECUTABLE=$work/git" "$@"
  build "$out"
}

# expect_tool_head: the tool as it is now, with no build, prints the values
# of HEAD.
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

# killed_build <point> <date>: runs a build under strace, which stops the
# process that makes a call that can be a kill point as that call returns
# (it sends SIGSTOP as the call starts, which takes hold as it ends). At the
# first stop at a call of <point>, every process of the build is killed (all
# of the session: Ninja gives each command a process group of its own) while
# that process stays stopped there; every other stop is let go on. The kill
# so comes at that very moment however busy the machine is. The points, in
# the order that a stamp of a new text reaches them:
#   clock-wait        the stamp removed a file of build_info/ before it wrote
#                     the new text anywhere: it waits for the clock before it
#                     writes that text (with whole-second times, into the next
#                     second), and removes each probe of the clock that it
#                     writes for that
#   source-temporary  the stamp wrote the new text (holding <date>) into a file
#                     of build_info/ other than stamped_values.cpp: the
#                     temporary that it then renames onto stamped_values.cpp
#   source-written    stamped_values.cpp holds the new text (the stamp wrote into
#                     it or renamed a file onto it)
#   marker            the stamp touched, renamed onto or removed the step's
#                     output, build_info.marker
#   compile           the compiler opened stamped_values.cpp
#   step-<n>          the stamp made its n-th rename, unlink or touch
# The calls that stop are those that open stamped_values.cpp, every write (for
# source-temporary), or else every rename, unlink and touch: rare in a build
# but for the stamp. (strace sends no signal where it filters calls with
# seccomp, so it stops at every call.) Returns 1 when the build ended without
# reaching <point>.
killed_build() {
  local point=$1 log=$work/strace.log bi=$out/build_info stops=rename,renameat,renameat2,unlink,unlinkat,utimensat
  [[ $point != source-temporary ]] || stops=write
  local -a calls=(-e trace=write,rename,renameat,renameat2,unlink,unlinkat,utimensat
    -e inject=$stops:signal=SIGSTOP)
  if [[ $point == compile ]]; then
    calls=(-P "$bi/stamped_values.cpp" -e trace=openat -e inject=openat:signal=SIGSTOP)
  fi
  : >"$log"
  setsid strace -f -qq -s 4096 -y -o "$log" "${calls[@]}" "$cmake_program" --build "$out" \
    >"$work/killed.log" 2>&1 &
  local leader=$! seen=0 steps=0 stop pid line role hit state
  disown
  # A stopped process holds up the build, so the build cannot end before
  # every stop has been seen here.
  while kill -0 "$leader" 2>/dev/null; do
    while read -r stop pid line; do
      seen=$stop
      # A call of <point> by the process that it is about: the compiler, or
      # the stamp (cmake -P); for step-<n>, the stamp's n-th.
      hit=0
      if ((line)) && role=$(cat "/proc/$pid/comm" 2>/dev/null); then
        if [[ $point == compile ]]; then
          [[ $role == cmake ]] || hit=1
        elif [[ $role == cmake ]] && grep -qxF -- -P <<<"$(tr '\0' '\n' <"/proc/$pid/cmdline")"; then
          if [[ $point != step-* ]] || ((++steps == ${point#step-})); then
            hit=1
          fi
        fi
      fi
      if ((hit)); then
        state=$(<"/proc/$pid/stat")
        state=${state##*) }
        [[ ${state%% *} == [tT] ]] || fail "the process at $point was not stopped: $state"
        kill_session "$leader"
        echo "killed at $point: $(sed -n "${line}p" "$log" | cut -c1-200)"
        return 0
      fi
      kill -CONT "$pid" 2>/dev/null || true
    done < <(held_calls "$point" "$2" "$bi" "$seen" <"$log")
    sleep 0.02
  done
  return 1
}

# held_calls <point> <date> <folder> <line>: the stops after <line> of the
# trace on standard input, as "<line of the stop> <pid> <line of the call>",
# the last 0 when the call is none of <point>.
held_calls() {
  awk -v point="$1" -v text="$2" -v bi="$3" -v seen="$4" '
    # The last quoted path of a call: what a rename makes, what is touched.
    function target(call, parts, n) {
      n = split(call, parts, "\"")
      return parts[n - 1]
    }
    # Whether <path> names a file directly in the folder.
    function in_folder(path) {
      return substr(path, 1, length(bi) + 1) == bi "/" && index(substr(path, length(bi) + 2), "/") == 0
    }
    {
      pid = $1
      call = $0
      sub(/^[0-9]+ +/, "", call)
      # The signal that strace sent as a call started, and the stop it made.
      if (call ~ /^--- SIGSTOP \{/) {
        sent[pid] = 1
        next
      }
      if (call ~ /^--- stopped by SIGSTOP ---$/ && sent[pid]) {
        sent[pid] = 0
        if (NR > seen)
          print NR, pid, (at_point[pid] ? last[pid] : 0)
        next
      }
      if (call ~ /^(---|\+\+\+) /)
        next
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
      # The new text written into a file of the folder, stamped_values.cpp
      # or another (its temporary), and a file of the folder removed before
      # the new text was written anywhere (a probe of the clock).
      temporary = 0
      if (name == "write" && index(call, text) && match(call, /^write\([0-9]+</)) {
        file = substr(call, RLENGTH + 1)
        sub(/>.*/, "", file)
        if (file == bi "/stamped_values.cpp")
          placed[pid] = 1
        else if (in_folder(file))
          temporary = 1
        if (in_folder(file))
          wrote[pid] = 1
      }
      probe = name ~ /^unlink/ && in_folder(target(call)) && !wrote[pid]
      if (name ~ /^rename/ && target(call) == bi "/stamped_values.cpp")
        placed[pid] = 1
      last[pid] = NR
      at_point[pid] = point == "clock-wait" && probe ||
        point == "source-temporary" && temporary ||
        point == "compile" && name == "openat" ||
        point == "source-written" && placed[pid] ||
        point == "marker" && name ~ /^(utimensat|rename|unlink)/ &&
          target(call) ~ /\/build_info\/build_info[.]marker$/ ||
        point ~ /^step-/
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
  step "a commit built with the disk full"
  before=$(tool_output)
  commit "$repo" "2024-01-02T03:04:05+09:00"
  ! full_build || fail "a build with a full disk succeeded: $(cat "$work/build.log")"
  says "$work/build.log" -E "cannot write [^ ]*/build_info/[^ ]*: No space left on device" ||
    fail "the build does not say which file it cannot write and why: $(cat "$work/build.log")"
  # Then Git fails, as for an install as another user, in the configure step
  # and the build (both stamp): the values of the last good build are kept,
  # or the build stops.
  step "Git failing after a full disk"
  touch "$work/git-fails"
  { cmake "$out" >"$work/configure.log" 2>&1 && build "$out" 2>/dev/null; } || true
  expect_kept "with Git failing after a full disk"
  # A revision record left empty, as a full disk left it before, is no
  # earlier build: with Git failing, the build stops.
  step "Git failing, with an empty revision record"
  : >"$out/build_info/build_info.revision"
  ! { cmake "$out" >"$work/configure.log" 2>&1 && build "$out" 2>/dev/null; } ||
    fail "with Git failing, an empty revision record was taken for an earlier build"
  expect_kept "with Git failing and an empty revision record"
  # Git back and the disk freed: a plain build is right.
  step "Git back and the disk freed"
  rm "$work/git-fails"
  build_and_expect_head "$repo" "$out"

  # Git failing and the disk full in the same build, after a commit; then
  # both gone, a plain build is right.
  step "Git failing and the disk full in one build"
  before=$(tool_output)
  commit "$repo" "2025-02-03T04:05:06+00:00"
  touch "$work/git-fails"
  full_build || true
  expect_kept "with Git failing and the disk full"
  rm "$work/git-fails"
  build_and_expect_head "$repo" "$out"
  ;;
kill | kill-whole-seconds)
  need strace:strace
  works "strace -e inject" \
    strace -f -qq -o /dev/null -e trace=getpid -e inject=getpid:signal=SIGCONT true
  if [[ $1 == kill-whole-seconds ]]; then
    [[ $(id -u) == 0 ]] || skip machine "a file system with whole-second times is mounted as root only"
    need e2fsprogs:mkfs.ext4
    truncate -s 64M "$work/coarse.img"
    mkfs.ext4 -q -I 128 "$work/coarse.img" >/dev/null 2>&1
    mkdir "$work/coarse"
    mount -o loop "$work/coarse.img" "$work/coarse" 2>/dev/null || skip machine "no loop device to mount"
    at_exit 'umount "$work/coarse"'
    repo=$work/coarse/repo out=$work/coarse/build
  fi
  setup
  # Each row: a commit, then a build killed with every process it started
  # while the stamp (or the compiler) is stopped at the call named; with "yes",
  # a commit lands during the stamp, after Git has told which commit HEAD is.
  # With whole-second times the object compiled from the old source shares
  # the second in which the new one is written. The next plain build must
  # print HEAD. Last, with file times as most file systems have them, a kill
  # at each rename, unlink and touch of the stamp in turn, up to the last.
  rows=("clock-wait no" "source-temporary no" "source-written no" "marker yes" "compile no")
  [[ $1 == kill-whole-seconds ]] || for step in {1..40}; do
    rows+=("step-$step no")
  done
  for row in "${rows[@]}"; do
    read -r point during <<<"$row"
    step "killed at $point, a commit during the stamp: $during"
    if [[ $1 == kill-whole-seconds ]]; then
      # The object compiled anew, from the source as it is, at the start of a
      # second: the commit and the stamp that follow are in the same second.
      sleep "$(printf '0.%09d' $((1000000000 - 10#$(date +%N))))"
      touch "$out/build_info/stamped_values.cpp"
      cmake --build "$out" --target tovaro_quil_build_info >"$work/build.log" 2>&1 ||
        fail "the object alone does not build: $(cat "$work/build.log")"
    fi
    commit "$repo" "@$(date +%s) +0000"
    date=$(head_date "$repo")
    [[ $during == no ]] || touch "$work/commit-now"
    killed=0
    killed_build "$point" "$date" || killed=1
    rm -f "$work/commit-now"
    if [[ $1 == kill ]]; then
      # The next build is right, and the build after it does nothing.
      build "$out"
      expect_tool_head
      expect_noop "$out"
    else
      # Where times have whole seconds every build may stamp again.
      build "$out"
      expect_tool_head
    fi
    # Every point but a step past the stamp's last is reached.
    if ((killed)); then
      [[ $point == step-* && $point != step-1 ]] ||
        fail "the build ended before the kill point $point: $(cat "$work/killed.log")"
      break
    fi
  done
  ;;
wait-deadline)
  need faketime:faketime
  works "faketime -f +1h" faketime -f +1h true
  setup
  # As dpkg sets it, from the changelog: the time of a release, in the past.
  export SOURCE_DATE_EPOCH=1425564725
  # Each row: a commit, then a build with the clock, HEAD or the source an
  # hour ahead of the file times, or with the files that the stamp has made
  # by the time it asks Git (its pending marker) dated an hour ahead, as a
  # clock stepped back under it leaves them: its wait for the clock to pass
  # the marker then ends at its deadline, by the system clock and not
  # SOURCE_DATE_EPOCH, and it leaves no marker, so that the next build stamps
  # again. The build returns within seconds and the tool prints HEAD; so does
  # a plain build after the next commit. The stamp waits for the clock by
  # writing a file over and over, so a wait shows in the CPU time of the
  # build, which a busy machine does not stretch as it stretches the time on
  # the clock; the limit of 60 seconds on the clock ends a build that waits
  # for the hour.
  TIMEFORMAT='%R %U %S'
  for ahead in clock head source marker; do
    step "the $ahead an hour ahead"
    commit "$repo" "@$(date +%s) +0000"
    runner=()
    case $ahead in
    clock) faked_clock +1h ;;
    head) touch -d "+1 hour" "$repo/.git/HEAD" ;;
    source) touch -d "+1 hour" "$out/build_info/stamped_values.cpp" ;;
    marker) list_folder "$out/build_info" >"$work/clock-back" ;;
    esac
    { time timeout 60 "${runner[@]}" "$cmake_program" --build "$out" >"$work/build.log" 2>&1; } 2>"$work/time" ||
      fail "with the $ahead an hour ahead the build failed ($?): $(cat "$work/build.log")"
    read -r elapsed cpu <<<"$(awk '{ printf "%d %d", $1 * 1000, ($2 + $3) * 1000 }' "$work/time")"
    echo "with the $ahead an hour ahead: $elapsed ms, $cpu ms of CPU time"
    ((cpu < 20000)) || fail "with the $ahead an hour ahead the build took $cpu ms of CPU time"
    expect_tool_head
    if [[ $ahead == marker ]]; then
      [[ -e $work/clock-stepped ]] || fail "the wrapper never dated what the stamp had made"
      build "$out"
      expect_in "$work/build.log" "Stamping the build information"
    fi
    commit "$repo" "@$(date +%s) +0000"
    build "$out"
    expect_tool_head
  done
  ;;
clock-back)
  need faketime:faketime
  works "faketime -f -1h" faketime -f -1h true
  setup
  # A commit, then a build with the clock an hour back as faketime makes it
  # (for the times that programs set, not for those the kernel sets); then a
  # commit after the source and its object were made an hour ahead of the
  # clock, as when the clock is stepped back. Either way the build returns
  # and compiles the new source.
  for back in faked stepped; do
    step "the clock $back back"
    commit "$repo" "@$(date +%s) +0000"
    runner=()
    if [[ $back == faked ]]; then
      faked_clock -1h
    else
      touch -d "+1 hour" "$out/build_info/stamped_values.cpp" "$(find "$out" -name stamped_values.cpp.o)"
    fi
    timeout 60 "${runner[@]}" "$cmake_program" --build "$out" >"$work/build.log" 2>&1 ||
      fail "with the clock $back back the build failed ($?): $(cat "$work/build.log")"
    expect_tool_head
    build_and_expect_head "$repo" "$out"
  done
  ;;
two-at-once)
  build_shim
  # The compiler is started through a launcher that compares the text that
  # a compile of stamped_values.cpp is given with the whole texts that stamps of
  # the repository's commits write (once the test has made $work/whole), and
  # notes any other text in $work/short-sources (a copy that keeps failing,
  # which is no text given, goes to $work/unread). With HOLD_COMPILE set it
  # makes $work/compiling and holds the compile until $work/go exists,
  # reading the text over and over meanwhile, as a compile starting at each
  # of those moments would. It reads past the slow shim, so as not to move
  # the compile in time.
  cat >"$work/launcher" <<EOF
#!/usr/bin/env bash
check() {
  local given text
  given=\$(mktemp -p "$work") || exit 1
  # GNU cp gives up on a file that is renamed over while it copies it, as
  # a stamp does: it is copied again.
  local try
  for try in {1..100}; do
    env -u LD_PRELOAD cp "\$1" "\$given" 2>"\$given.error" && break
  done
  if [[ -s "\$given.error" ]] && ((try == 100)); then
    cat "\$given.error" >>"$work/unread"
    rm -f "\$given" "\$given.error"
    return
  fi
  rm -f "\$given.error"
  for text in "$work"/whole/*.cpp; do
    if cmp -s "\$given" "\$text"; then
      rm -f "\$given"
      return
    fi
  done
  { echo "a compile was given this stamped_values.cpp:"; cat "\$given"; } >>"$work/short-sources"
  rm -f "\$given"
}
for arg; do
  [[ -d "$work/whole" && \$arg == */build_info/stamped_values.cpp ]] || continue
  if [[ -n \${HOLD_COMPILE:-} ]]; then
    touch "$work/compiling"
    while [[ ! -e "$work/go" ]]; do
      check "\$arg"
    done
  fi
  check "\$arg"
done
exec "\$@"
EOF
  chmod +x "$work/launcher"
  setup -D "CMAKE_CXX_COMPILER_LAUNCHER=$work/launcher"
  # whole_text: stamped_values.cpp as a stamp of HEAD writes it, made from the
  # template, into $work/whole.
  whole_text() {
    local id
    id=$(head_id "$repo")
    mkdir -p "$work/whole"
    sed -e "s/@VERSION_TEXT@/$version/" -e "s/@REVISION_ID@/${id:0:8}/" \
      -e "s/@REVISION_DATE@/$(head_date "$repo")/" "$repo/build_info/stamped_values.cpp.in" >"$work/whole/$id.cpp"
  }
  whole_text
  cmp "$work/whole/$(head_id "$repo").cpp" "$out/build_info/stamped_values.cpp" ||
    fail "the text that the launcher takes for whole is not what the stamp wrote"
  # slow_build <name> [variable=value...]: a build of the tree in the
  # background, into $work/<name>.log, with every read and write in the
  # build_info folder taking 0.3 seconds, as on a slow disk: a file that is
  # written where it lies stays short long enough for another build to
  # compile it.
  slow_build() {
    faulty_writes slow env "${@:2}" "$cmake_program" --build "$out" >"$work/$1.log" 2>&1 &
  }
  # held_build <name> <file> <gate> [command...]: a build of the tree in the
  # background, into $work/<name>.log, whose stamp is held as it renames a
  # file onto build_info/<file>, until <gate> exists (see faulty_writes.c);
  # started through the command given (setsid, for a build to be killed
  # whole).
  held_build() {
    FAULTY_DIR=$(cd "$out/build_info" && pwd -P) FAULTY_HOLD=$3 FAULTY_HOLD_ONTO=$2 \
      LD_PRELOAD=$work/faulty_writes.so "${@:4}" "$cmake_program" --build "$out" >"$work/$1.log" 2>&1 &
  }
  # await_file <file> <pid> <build>: waits until <file> exists, which the
  # build <pid> makes on its way.
  await_file() {
    while [[ ! -e $1 ]]; do
      kill -0 "$2" 2>/dev/null || fail "the $3 build ended before it made ${1##*/}: $(cat "$work/$3.log")"
      sleep 0.05
    done
  }
  # await_end <pid>: waits until the build <pid> has ended, leaving its
  # status to expect_ended.
  await_end() {
    while kill -0 "$1" 2>/dev/null; do
      sleep 0.05
    done
  }
  # expect_ended <what> <build>...: each build has ended. None may have been
  # given a short source (the launcher's word, or the compiler's) or stopped
  # in the stamp. Make and Ninja do not lock a build tree: a build may fail
  # when the other's compiler rewrites the object that it writes or links,
  # which is noted. Then a plain build prints HEAD, and so does one after
  # another commit: the builds left the stamp watching HEAD.
  expect_ended() {
    local what=$1 build
    for build in "${@:2}"; do
      wait "${!build}" && continue
      ! grep -qE "build_info\.cpp:[0-9]+:[0-9]+: error" "$work/$build.log" ||
        fail "$what, the $build compiled a short source: $(cat "$work/$build.log")"
      ! grep -qE '^FAILED: [^ ]*build_info\.marker|\*\*\* \[[^]]*build_info\.marker\] Error' \
        "$work/$build.log" || fail "$what, the $build stopped in the stamp: $(cat "$work/$build.log")"
      echo "note: $what, the $build failed: $(cat "$work/$build.log")"
    done
    [[ ! -s $work/short-sources ]] || fail "$what, $(sed -n 1,20p "$work/short-sources")"
    if [[ -s $work/unread ]]; then
      echo "note: $what, the launcher could not copy stamped_values.cpp: $(cat "$work/unread")"
      rm "$work/unread"
    fi
    build_and_expect_head "$repo" "$out"
    commit "$repo" "@$(date +%s) +0000"
    whole_text
    build_and_expect_head "$repo" "$out"
  }
  # Each round: a commit, then two builds of the tree, the second started a
  # little after the first.
  for start in 0 0.3 0.35 0.4 0.45 0.5; do
    step "the second build started $start s after the first"
    commit "$repo" "@$(date +%s) +0000"
    whole_text
    slow_build first
    first=$!
    sleep "$start"
    slow_build second
    second=$!
    expect_ended "with the second build started $start s after the first" first second
  done
  # Two builds whose stamps end at one moment: each command of the one's
  # stamp ends only as the other's does.
  step "two stamps that end at one moment"
  commit "$repo" "@$(date +%s) +0000"
  whole_text
  mkdir "$work/meet"
  slow_build first "FAULTY_MEET=$work/meet" FAULTY_MEET_AS=first
  first=$!
  slow_build second "FAULTY_MEET=$work/meet" FAULTY_MEET_AS=second
  second=$!
  expect_ended "with the two stamps ending at one moment" first second
  # Then the moment that matters most, made to happen: the first build has
  # stamped and is about to compile when a commit lands and a second build
  # stamps it, writing stamped_values.cpp all the while the first reads it.
  step "a second build stamping while the first is about to compile"
  commit "$repo" "@$(date +%s) +0000"
  whole_text
  slow_build first HOLD_COMPILE=1
  first=$!
  await_file "$work/compiling" "$first" first
  commit "$repo" "@$(date +%s) +0000"
  whole_text
  slow_build second
  second=$!
  await_end "$second"
  touch "$work/go"
  expect_ended "with a second build stamping while the first was about to compile" second first
  # older_over_newer <plain|killed>: a commit, then a first build whose Git
  # is held once it has told HEAD; the next commit, then a second build that
  # stamps it and is held as it puts its marker in place; then the first
  # build's Git goes on. The first build is a plain one, or one held as it
  # renames its revision record into place, to be killed, all of it. Sets
  # first and second to the two builds.
  older_over_newer() {
    rm -f "$work/go-git" "$work/git-held" "$work/go-marker" "$work/go-marker.held"
    commit "$repo" "@$(date +%s) +0000"
    whole_text
    touch "$work/hold-git"
    if [[ $1 == plain ]]; then
      "$cmake_program" --build "$out" >"$work/first.log" 2>&1 &
    else
      held_build first build_info.revision "$work/go-record" setsid
    fi
    first=$!
    await_file "$work/git-held" "$first" first
    commit "$repo" "@$(date +%s) +0000"
    whole_text
    held_build second build_info.marker "$work/go-marker"
    second=$!
    await_file "$work/go-marker.held" "$second" second
    touch "$work/go-git"
  }
  # A build that read HEAD before a commit writes its texts over those of a
  # build that stamped the commit, after that one wrote them and before its
  # marker took its place, and ends before the second goes on.
  step "the older stamp's texts written over the newer's before its marker"
  older_over_newer plain
  await_end "$first"
  touch "$work/go-marker"
  expect_ended "with the older stamp's texts written over the newer's before its marker" first second
  # The same, but the first build is killed as it is about to write its
  # revision record, after its texts: the record that stands is the second
  # build's, and only the texts themselves, as long as the second's, show
  # that they are not its.
  step "the older stamp's texts written over the newer's, the older killed before its record"
  older_over_newer killed
  await_file "$work/go-record.held" "$first" first
  touch "$work/go-marker"
  await_end "$second"
  kill_session "$first"
  expect_ended "with the older stamp's texts written over the newer's, the older killed before its record" \
    second first
  ;;
read-only)
  setup
  # read_only <dir> <command>...: runs the command with <dir> and all in it
  # read-only. Root writes whatever the modes say: for root, <dir> is bound
  # onto itself read-only, in a mount namespace of the command's own that
  # ends with it. Anyone else loses the write bits for the command.
  if [[ $(id -u) == 0 ]]; then
    need util-linux:unshare mount:mount
    read_only() {
      unshare -m --propagation private sh -c \
        'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"' sh "$@"
    }
    read_only "$out" true 2>"$work/mount.log" ||
      skip machine "root cannot mount the build tree read-only here: $(cat "$work/mount.log")"
  else
    at_exit 'chmod -R u+w "$work"'
    read_only() {
      local status=0
      chmod -R a-w "$1"
      "${@:2}" || status=$?
      chmod -R u+w "$1"
      return "$status"
    }
  fi
  # A commit, then a build with the stamp's folder, or the whole build tree,
  # read-only: the build stops and names the file it cannot write and why.
  # Writable again, a plain build prints HEAD.
  for dir in "$out/build_info" "$out"; do
    step "$dir read-only"
    commit "$repo" "@$(date +%s) +0000"
    ! read_only "$dir" "$cmake_program" --build "$out" >"$work/build.log" 2>&1 ||
      fail "built into a read-only $dir: $(cat "$work/build.log")"
    reason="(Permission denied|Read-only file system)"
    says "$work/build.log" -E "$out/[^ ]*: $reason|$reason\)?:? $out/" ||
      fail "the build does not say which file it cannot write and why: $(cat "$work/build.log")"
    build_and_expect_head "$repo" "$out"
  done
  ;;
*) fail "no test case $1" ;;
esac
