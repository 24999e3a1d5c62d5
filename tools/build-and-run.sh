#!/usr/bin/env bash
# Builds the release and runs it: the README's first command. Installs what the
# build needs when it is missing, as root itself or else with sudo; with
# nothing missing it needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/install_lib.sh
source tools/install_lib.sh

step "checking for cmake, g++, git and ninja"
mapfile -t missing < <(missing_programs "${build_tools[@]}")
if ((${#missing[@]} > 0)); then
  root_or_stop "apt-get update && apt-get install --no-install-recommends ${missing[*]}" "${missing[@]}"
  step "updating apt's package lists"
  apt_get update -qq
  install_packages "${missing[@]}"
else
  step "all four are installed"
fi

step "configuring build/release"
cmake --preset release
step "building"
cmake --build --preset release
step "running build/release/version_report/tovaro-quil-version"
build/release/version_report/tovaro-quil-version
