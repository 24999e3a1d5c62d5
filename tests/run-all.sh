#!/usr/bin/env bash
# Configures, builds and runs every test from scratch, with warnings as errors:
# the native build, then the 32-bit Windows build under Wine and the 64-bit
# Arm Linux build under qemu. Arguments go to ctest
# (`bash tests/run-all.sh -j 4`). It ends with ctest's summary line of each
# build and every test that was skipped there, with the reason it gave.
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

ctest_arguments=("$@")
suite_run ci preset ci "${ctest_arguments[@]}"

# cross <what> <preset> <toolchain file> <first commands> [<packages>:<program>...]:
# the suite of the preset, when the cross tools that the toolchain file names
# (<package>:<program> a line) and the programs given are installed. Without
# them CI (CI=true), where tests/install-deps.sh installs them, fails; a
# developer is told what to install, after the first commands given.
cross() {
  local tool missing=()
  for tool in $(cmake -P "$3") "${@:5}"; do
    command -v "${tool##*:}" >/dev/null || missing+=("${tool%:*}")
  done
  if ((${#missing[@]} == 0)); then
    suite_run "$2" preset "$2" "${ctest_arguments[@]}"
  elif [[ ${CI:-} == true ]]; then
    echo "The $1 tests need ${missing[*]}: run tests/install-deps.sh" >&2
    exit 1
  else
    echo "$1 tests skipped: they need ${missing[*]} ($4sudo apt-get update;" \
      "sudo apt-get install ${missing[*]}, or run tests/install-deps.sh)"
  fi
}
cross Windows windows-x86 cmake/toolchains/i686-w64-mingw32.cmake "sudo dpkg --add-architecture i386; " \
  "wine wine32:wine"
cross "64-bit Arm Linux" linux-aarch64 cmake/toolchains/aarch64-linux-gnu.cmake ""
suite_summary
