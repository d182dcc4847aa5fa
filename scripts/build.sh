#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); with
# PANEL_SANITIZE=1, the sanitizer build into build-sanitize/ (or $BUILD_DIR),
# compiled by clang, whose float-cast-overflow check sees every conversion
# of a double to an integer (GCC's misses those of a rounded value); with
# PANEL_SANITIZE=thread, the ThreadSanitizer build of the threaded tests
# (ctest label "threaded") into build-tsan/, compiled by clang.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=OFF
thread_sanitize=OFF
default_dir="$root/build"
compiler=()
targets=()
case "${PANEL_SANITIZE:-0}" in
  1)
    sanitize=ON
    default_dir="$root/build-sanitize"
    compiler=(-DCMAKE_CXX_COMPILER=clang++)
    ;;
  thread)
    thread_sanitize=ON
    default_dir="$root/build-tsan"
    compiler=(-DCMAKE_CXX_COMPILER=clang++)
    # The test programs of the tests labelled "threaded", and what they need.
    targets=(--target recording_test live_test live_reload_test serve_limits_test flightgear_feed_test)
    ;;
esac
build_dir="${BUILD_DIR:-$default_dir}"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_SANITIZE="$sanitize" \
  -DPANEL_THREAD_SANITIZE="$thread_sanitize" "${compiler[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
