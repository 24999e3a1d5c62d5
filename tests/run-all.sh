#!/usr/bin/env bash
# Configures, builds and runs every test from scratch, with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset ci --fresh
