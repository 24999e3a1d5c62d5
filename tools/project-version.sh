#!/usr/bin/env bash
# Prints the package version that project() gives in the top-level
# CMakeLists.txt of the tree this script is in: the number on its line
# `VERSION <x.y.z>`, one a line for each such line, nothing without one.
#   project-version.sh
set -euo pipefail
sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$(dirname "$0")/../CMakeLists.txt"
