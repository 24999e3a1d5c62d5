#!/usr/bin/env bash
# Configures, builds and runs every test from scratch, with warnings as errors:
# the native build, then the 32-bit Windows build under Wine. Arguments go to
# ctest (`bash tests/run-all.sh -j 4`). It ends with ctest's summary line of
# each build and every test that was skipped there, with the reason it gave.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/install_lib.sh
source tools/install_lib.sh

# Without the build's own tools CMake says only that it finds no build
# program, or no compiler: name what is missing and the install step.
mapfile -t missing < <(missing_programs "${build_tools[@]}")
if ((${#missing[@]} > 0)); then
  echo "run-all.sh: missing: ${missing[*]}. Install what the tests need, then run them:" >&2
  echo "  bash tests/install-deps.sh && bash tests/run-all.sh" >&2
  exit 1
fi

source tests/suite_runs.sh

# preset <preset> [ctest arguments]: configures afresh, builds and tests with
# the preset, whose build tree is build/<preset>.
preset() {
  local name=$1
  shift
  cmake --preset "$name" --fresh && cmake --build --preset "$name" && ctest --preset "$name" "$@"
}

suite_run ci preset ci "$@"

# The cross compilers, as the toolchain file names them (<package>:<program>
# a line), and Wine.
missing=()
for tool in $(cmake -P cmake/toolchains/i686-w64-mingw32.cmake); do
  command -v "${tool#*:}" >/dev/null || missing+=("${tool%%:*}")
done
command -v wine >/dev/null || missing+=(wine wine32)
if ((${#missing[@]} == 0)); then
  suite_run windows-x86 preset windows-x86 "$@"
elif [[ ${CI:-} == true ]]; then
  echo "The Windows tests need ${missing[*]}: run tests/install-deps.sh" >&2
  exit 1
else
  echo "Windows tests skipped: they need ${missing[*]} (sudo dpkg --add-architecture i386;" \
    "sudo apt-get update; sudo apt-get install ${missing[*]}, or run tests/install-deps.sh)"
fi
suite_summary
