# The command as its users run it: exact output, arguments, standard input and
# write errors.
#   command_test.sh <case> <source dir> <tool> [emulator...]
source "$(dirname "$0")/test_lib.sh"

case_name=$1 source_dir=$2 tool=$3
shift 3
run=("$@" "$tool")

# What the tool must print: the packager's values when the build was given
# them, else the commit of a release tarball's filled-in archive revision, else
# the commit that the source tree is at, as Git itself tells it.
expected() {
  local id=${TOVARO_QUIL_REVISION_ID:-} time=${TOVARO_QUIL_REVISION_TIME:-}
  if [[ -z $id ]] && ! grep -q '[$]Format:' "$source_dir/build_info/archive-revision"; then
    { read -r id && read -r time; } <"$source_dir/build_info/archive-revision"
  fi
  if [[ -z $id ]]; then
    unset GIT_DIR GIT_WORK_TREE
    export GIT_CEILING_DIRECTORIES=${source_dir%/*}
    read -r id time < <(git -C "$source_dir" log -1 --format='%H %ct' 2>/dev/null) ||
      skip checkout "the source tree is no Git checkout: nothing to compare with"
  fi
  local end=$'\n'
  [[ $tool == *.exe ]] && end=$'\r\n'
  expected_output "$id" "$(utc_date "$time")" "$end"
  echo "exit 0"
}

# The tool's output followed by its exit status, which also keeps the last line
# end through $(...). Its standard error goes to $work/stderr.
run_tool() {
  "${run[@]}" "$@" 2>"$work/stderr"
  echo "exit $?"
}

case $case_name in
output)
  want=$(expected)
  got=$(run_tool)
  expect_eq "output" "$want" "$got"
  expect_eq "standard error" "" "$(cat "$work/stderr")"
  ;;
arguments)
  want=$(expected)
  # Each entry is one argument list, written as the shell would quote it.
  argument_lists=(
    "--help" "-h" "--version" "-v" "--unknown-option" "-x" "/?" "--" "-"
    "''" "one two three" "'with blank' \\ '%s%n'" "--output=/dev/null '<' '|'"
  )
  for list in "${argument_lists[@]}"; do
    eval "arguments=($list)"
    got=$(run_tool "${arguments[@]}")
    expect_eq "output with [$list]" "$want" "$got"
    expect_eq "standard error with [$list]" "" "$(cat "$work/stderr")"
  done
  ;;
stdin)
  # Nothing ever arrives on standard input, neither from a pipe that stays
  # open nor from a terminal: the tool must end at once all the same.
  # A FIFO open for reading and writing never reaches its end.
  mkfifo "$work/stdin"
  exec 3<>"$work/stdin"
  timeout 10 "${run[@]}" <&3 >/dev/null || fail "status $? with an open pipe on stdin"
  timeout 10 script -qec "$(printf '%q ' "${run[@]}")" /dev/null <&3 >/dev/null ||
    fail "status $? with a terminal on stdin"
  ;;
write-errors)
  # A line that could not be written is a failure, with the system's reason;
  # on Windows too, where the message ends in CR LF like every line.
  end=
  [[ $tool == *.exe ]] && end=$'\r'
  # `cmake -E env`, which an emulator may start with, puts /dev/null in place
  # of a closed standard output; env(1) sets the same variables and leaves it
  # closed.
  run_closed=("${run[@]}")
  if ((${#run[@]} > 3)) && [[ ${run[1]} == -E && ${run[2]} == env ]]; then
    run_closed=(env "${run[@]:3}")
  fi
  for target in full closed; do
    status=0
    if [[ $target == full ]]; then
      "${run[@]}" >/dev/full 2>"$work/stderr" || status=$?
      reason="No space left on device"
    else
      "${run_closed[@]}" >&- 2>"$work/stderr" || status=$?
      reason="Bad file descriptor"
    fi
    expect_eq "status with stdout $target" 1 "$status"
    expect_eq "message with stdout $target" "tovaro-quil-version: write error: $reason$end" \
      "$(cat "$work/stderr")"
  done
  ;;
*) fail "no test case $case_name" ;;
esac
