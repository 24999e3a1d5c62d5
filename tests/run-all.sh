#!/usr/bin/env bash
# Configures, builds and runs every test from scratch, with warnings as errors:
# the native build, then the 32-bit Windows build under Wine. Arguments go to
# ctest (`bash tests/run-all.sh -j 4`). It ends with ctest's summary line of
# each build and every test that was skipped there, with the reason it gave.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()

# skip_reasons <ctest's output> <ctest's LastTest.log>: each test that ctest
# reports as skipped, with the last "skipped: <reason>" line of its output,
# which ctest keeps in its log only.
skip_reasons() {
  local test reason
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1" | while read -r test; do
    reason=$(awk -v test="$test" '
      /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, ": ") + 2) }
      current == test && /^skipped: / { reason = substr($0, 10) }
      END { print reason }' "$2")
    printf '  skipped %s: %s\n' "$test" "${reason:-(the test gave no reason)}"
  done
}

# run_preset <preset> [ctest arguments]: configures afresh, builds and tests
# with the preset, whose build tree is build/<preset>, and notes ctest's
# summary line and the skipped tests for the end.
run_preset() {
  local preset=$1 output
  shift
  cmake --preset "$preset" --fresh
  cmake --build --preset "$preset"
  output=build/$preset/Testing/Temporary/run-all.log
  mkdir -p "${output%/*}"
  ctest --preset "$preset" "$@" | tee "$output"
  summary+=("$preset: $(grep -E '^[0-9]+% tests passed' "$output")")
  summary+=("$(skip_reasons "$output" "build/$preset/Testing/Temporary/LastTest.log")")
}

run_preset ci "$@"

missing=()
command -v i686-w64-mingw32-g++-win32 >/dev/null || command -v i686-w64-mingw32-g++ >/dev/null ||
  missing+=(g++-mingw-w64-i686-win32)
command -v wine >/dev/null || missing+=(wine wine32)
if ((${#missing[@]} == 0)); then
  run_preset windows-x86 "$@"
elif [[ ${CI:-} == true ]]; then
  echo "The Windows tests need ${missing[*]}: run tests/install-deps.sh" >&2
  exit 1
else
  summary+=("windows-x86: not run, it needs ${missing[*]} (sudo dpkg --add-architecture i386; sudo apt-get
  update; sudo apt-get install ${missing[*]}, or run tests/install-deps.sh)")
fi

echo
echo "Summary:"
printf '%s\n' "${summary[@]}" | sed '/^$/d'
