#!/usr/bin/env bash
# Builds the release and runs it: the README's first command. Installs what the
# build needs when it is missing, as root itself or else with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for pair in cmake:cmake g++:g++ git:git ninja-build:ninja; do
  command -v "${pair#*:}" >/dev/null || missing+=("${pair%%:*}")
done
if ((${#missing[@]} > 0)); then
  as_root=()
  [[ $(id -u) == 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

cmake --preset release
cmake --build --preset release
build/release/version_report/tovaro-quil-version
