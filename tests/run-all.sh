#!/usr/bin/env bash
# Configures, builds and runs every test from scratch, with warnings as errors:
# the native build, then the 32-bit Windows build under Wine; then ctest's
# summary of both.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/suite_runs.sh

suite_run native cmake --workflow --preset ci --fresh

missing=()
command -v i686-w64-mingw32-g++-win32 >/dev/null || command -v i686-w64-mingw32-g++ >/dev/null ||
  missing+=(g++-mingw-w64-i686-win32)
command -v wine >/dev/null || missing+=(wine wine32)
if ((${#missing[@]} == 0)); then
  suite_run windows-x86 cmake --workflow --preset windows-x86 --fresh
elif [[ ${CI:-} == true ]]; then
  echo "The Windows tests need ${missing[*]}: run tests/install-deps.sh" >&2
  exit 1
else
  echo "Windows tests skipped: they need ${missing[*]} (sudo dpkg --add-architecture i386;" \
    "sudo apt-get update; sudo apt-get install ${missing[*]}, or run tests/install-deps.sh)"
fi
suite_summary
