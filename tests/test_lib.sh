# Helpers shared by the shell tests. Sourced, not run.
set -euo pipefail

work=$(mktemp -d)

# step <name>: the part of a long case that runs from here on, until the next
# step. A failure names it, with its number in the case, so that a case of
# many moves says which one broke.
step_count=0
step_name=""
step() {
  step_count=$((step_count + 1))
  step_name="step $step_count ($*)"
}

# at_exit <command>: the test runs <command> as it ends, however it ends,
# before its work folder goes: an umount, write bits given back.
exit_commands=()
at_exit() {
  exit_commands+=("$1")
}

# The end of every test. One that stops on a command that failed, not
# through fail, says so and names its step as fail does.
end_test() {
  local status=$? command
  if ((status != 0 && status != 77)) && [[ -n $step_name && -z ${failed:-} ]]; then
    printf 'FAILED: %s: stopped with exit status %d\n' "$step_name" "$status" >&2
  fi
  for command in "${exit_commands[@]}"; do
    eval "$command" || true
  done
  rm -rf "$work"
}
trap end_test EXIT

# The CMake, CTest and CPack that the suite was configured with, handed over by
# tests/CMakeLists.txt, whatever PATH holds; the ones on PATH when a test is
# run by hand.
cmake() { command "${TEST_CMAKE:-cmake}" "$@"; }
ctest() { command "${TEST_CTEST:-ctest}" "$@"; }
cpack() { command "${TEST_CPACK:-cpack}" "$@"; }

fail() {
  printf 'FAILED: %s\n' "${step_name:+$step_name: }$*" >&2
  failed=1
  exit 1
}

# The package version, as project() in the top-level CMakeLists.txt gives it:
# tests/CMakeLists.txt passes it to every test, so that a version bump is that
# one line; a test run by hand reads it there. A test may set it to another
# version that it builds.
version=${TOVARO_QUIL_VERSION:-$(bash "$(dirname "${BASH_SOURCE[0]}")/../tools/project-version.sh")}
[[ -n $version ]] || fail "no version: run the tests with ctest, which passes project()'s version"

# skip <machine|checkout> <reason>: this case cannot run here, and says
# whose that is: the machine's (a tool, a permission or a feature of the
# system or of its Git that it lacks) or the checkout's (a tree without the
# project's Git data, such as a release tarball). ctest shows it as skipped,
# and tests/run-all.sh lists it with "machine: <reason>" or "checkout:
# <reason>" (from standard error, which $(...) does not take).
skip() {
  [[ $1 == machine || $1 == checkout ]] || fail "skip $*: say whose the skip is, machine or checkout"
  printf 'skipped: %s: %s\n' "$1" "${*:2}" >&2
  exit 77
}

# need <package>:<command>...: the case needs these commands. Without them it
# fails in CI (CI=true), where tests/install-deps.sh has installed them, and is
# skipped elsewhere. A package of another architecture is named with it
# (libc6:arm64:<one of its programs>).
need() {
  local pair missing=()
  for pair in "$@"; do
    command -v "${pair##*:}" >/dev/null || missing+=("${pair%:*}")
  done
  ((${#missing[@]} == 0)) && return
  [[ ${CI:-} != true ]] || fail "this needs ${missing[*]}: run tests/install-deps.sh"
  skip machine "this needs ${missing[*]} (apt-get install ${missing[*]})"
}

# works <what> <command>...: the case relies on <what>, which the command, a
# tiny real use of it, tries out. A tool that is installed but cannot work on
# this machine (faketime without a writable /dev/shm, strace where ptrace is
# not allowed) is the machine's: the case is skipped, with the tool's error.
works() {
  local error
  error=$("${@:2}" 2>&1 </dev/null) && return
  error=${error//$'\n'/ }
  skip machine "$1 does not work here: ${error:0:200}"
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

# expected_output <id> <date> [line end]: the tool's exact output, with $version.
expected_output() {
  local end=${3:-$'\n'}
  printf 'tovaro-quil version : %s%s' "$version" "$end"
  printf 'tovaro-quil Git SHA1: %s%s' "${1:0:8}" "$end"
  printf 'tovaro-quil Git date: %s%s' "$2" "$end"
}
