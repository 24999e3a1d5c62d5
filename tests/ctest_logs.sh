# Readers of what a ctest run printed and logged, for the summaries of
# tests/suite_runs.sh and the tarball's suite in tests/tarball_test.sh.
# Sourced, not run.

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

# skipped_tests <run's output> <its ctest LastTest.log>: each test that ctest
# reports as skipped, as "<test>: <reason>", with the reason of the last
# "skipped: <reason>" line of its output, which ctest keeps in its log only.
# The reason begins with whose the skip is, "machine:" or "checkout:" (see
# skip in tests/test_lib.sh).
skipped_tests() {
  local test reason
  run_lists "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' | while read -r test; do
    reason=$(awk -v test="$test" '
      /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2) }
      current == test && /^skipped: / { reason = substr($0, 10) }
      END { print reason }' "$2" 2>/dev/null)
    printf '%s: %s\n' "$test" "${reason:-(the test gave no reason)}"
  done
}
