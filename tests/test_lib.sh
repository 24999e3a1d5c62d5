# Helpers shared by the shell tests. Sourced, not run.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The CMake, CTest and CPack that the suite was configured with, handed over by
# tests/CMakeLists.txt, whatever PATH holds; the ones on PATH when a test is
# run by hand.
cmake() { command "${TEST_CMAKE:-cmake}" "$@"; }
ctest() { command "${TEST_CTEST:-ctest}" "$@"; }
cpack() { command "${TEST_CPACK:-cpack}" "$@"; }

fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

# expect_eq <what> <expected> <actual>
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
}

# The date the tool prints for a committer time in Unix seconds, worked out by
# coreutils rather than by the build.
utc_date() {
  LC_ALL=C date -u -d "@$1" '+%a %b %d %H:%M:%S %Y'
}

# expected_output <id> <date> [line end]: the tool's exact output.
expected_output() {
  local end=${3:-$'\n'}
  printf 'tovaro-quil version : 2.1.15%s' "$end"
  printf 'tovaro-quil Git SHA1: %s%s' "${1:0:8}" "$end"
  printf 'tovaro-quil Git date: %s%s' "$2" "$end"
}
