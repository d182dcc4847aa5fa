#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); with
# PANEL_SANITIZE=1, the sanitizer build into build-sanitize/ (or $BUILD_DIR),
# compiled by clang, whose float-cast-overflow check sees every conversion
# of a double to an integer (GCC's misses those of a rounded value).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=OFF
default_dir="$root/build"
compiler=()
if [ "${PANEL_SANITIZE:-0}" = 1 ]; then
  sanitize=ON
  default_dir="$root/build-sanitize"
  compiler=(-DCMAKE_CXX_COMPILER=clang++)
fi
build_dir="${BUILD_DIR:-$default_dir}"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_SANITIZE="$sanitize" \
  "${compiler[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs"
