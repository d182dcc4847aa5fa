#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; the output ends with
# ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}"
