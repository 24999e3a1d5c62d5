# Runs of the whole suite, for tests/run-all.sh and CI. Sourced, not run, from
# the top of the tree. Each run's output is shown and kept in
# build/logs/<name>.log; a run that fails does not stop the next one; the
# summary gives ctest's closing line of every run and the tests it skipped,
# with their reasons, then the sum of them. A run's build tree is
# build/<name>.
# A script started by another that uses these helpers adds its runs to the
# other's list, so the outer summary covers both.
set -euo pipefail

if [[ -z ${TOVARO_QUIL_RUNS:-} ]]; then
  mkdir -p build/logs
  export TOVARO_QUIL_RUNS=$PWD/build/logs/runs
  : >"$TOVARO_QUIL_RUNS"
fi
own_runs=()

# suite_run <name> <command...>: runs the command, which configures, builds
# and tests, into build/logs/<name>.log.
suite_run() {
  local name=$1 status=0
  shift
  echo "== $name: $*"
  "$@" 2>&1 | tee "${TOVARO_QUIL_RUNS%/*}/$name.log" || status=$?
  printf '%s %s\n' "$name" "$status" >>"$TOVARO_QUIL_RUNS"
  own_runs+=("$name")
}

# run_lists <run's output>: what follows the run's last summary line, where
# ctest lists the tests that did not run and those that failed. (A failing
# test may have quoted a suite of its own before.)
run_lists() {
  sed -n '/^[0-9]*% tests passed/h; /^[0-9]*% tests passed/!H; ${x; p}' "$1"
}

# failed_tests <run's output>: each test that failed, a line each.
failed_tests() {
  run_lists "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|.*Exception.*\|Not Run\))$/  failed \1/p'
}

# skip_reasons <run's output> <its ctest LastTest.log>: each test that ctest
# reports as skipped, with the last "skipped: <reason>" line of its output,
# which ctest keeps in its log only.
skip_reasons() {
  local test reason
  run_lists "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' | while read -r test; do
    reason=$(awk -v test="$test" '
      /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2) }
      current == test && /^skipped: / { reason = substr($0, 10) }
      END { print reason }' "$2" 2>/dev/null)
    printf '  skipped %s: %s\n' "$test" "${reason:-(the test gave no reason)}"
  done
}

# suite_summary [all]: ctest's closing line of each run of this script (with
# "all", of every run listed), and a line "total: N passed, N failed, N
# skipped". Returns 1 when a run failed.
suite_summary() {
  local name status log line out_of failed skipped passed=0 failed_all=0 skipped_all=0 result=0
  echo "Summary:"
  while read -r name status; do
    [[ ${1:-} == all ]] || [[ " ${own_runs[*]} " == *" $name "* ]] || continue
    log=${TOVARO_QUIL_RUNS%/*}/$name.log
    # The run's own ctest line is its last one: a test may have quoted the
    # lines of a suite that it ran itself.
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$log" | tail -n 1 || true)
    if [[ -z $line ]]; then
      echo "$name: no tests ran (exit status $status)"
      result=1
      continue
    fi
    echo "$name:"
    echo "$line"
    failed_tests "$log"
    skip_reasons "$log" "build/$name/Testing/Temporary/LastTest.log"
    out_of=${line##* }
    failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    skipped=$(run_lists "$log" | grep -cE '^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)$' || true)
    passed=$((passed + out_of - failed - skipped))
    failed_all=$((failed_all + failed)) skipped_all=$((skipped_all + skipped))
    [[ $status == 0 ]] || result=1
  done <"$TOVARO_QUIL_RUNS"
  echo "total: $passed passed, $failed_all failed, $skipped_all skipped"
  return "$result"
}
