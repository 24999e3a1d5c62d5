# Runs of the whole suite, for tests/run-all.sh and CI. Sourced, not run, from
# the top of the tree. Each run's output is shown and kept in
# build/logs/<name>.log; a run that fails does not stop the next one; the
# summary gives ctest's closing line of every run and the tests it skipped,
# with their reasons, then the sum of them. A run's build tree is
# build/<name>.
# A script started by another that uses these helpers adds its runs to the
# other's list, so the outer summary covers both.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ctest_logs.sh"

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
    skipped_tests "$log" "build/$name/Testing/Temporary/LastTest.log" | sed 's/^/  skipped /'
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
