#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; the output ends with
# ctest's summary. PANEL_SANITIZE=1 runs them in the sanitizer build
# (build-sanitize/), where the first sanitizer report fails the test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
default_dir="$root/build"
[ "${PANEL_SANITIZE:-0}" = 1 ] && default_dir="$root/build-sanitize"
build_dir="${BUILD_DIR:-$default_dir}"

bash "$root/scripts/setup.sh"
BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}"
