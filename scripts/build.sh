#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); with
# PANEL_SANITIZE=1, the sanitizer build into build-sanitize/ (or $BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=OFF
default_dir="$root/build"
if [ "${PANEL_SANITIZE:-0}" = 1 ]; then
  sanitize=ON
  default_dir="$root/build-sanitize"
fi
build_dir="${BUILD_DIR:-$default_dir}"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j "$jobs"
