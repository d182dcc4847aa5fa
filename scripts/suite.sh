#!/usr/bin/env bash
# One run of the test suite: installs what is missing, builds, and runs the
# ctest suite (C++, browser and FlightGear tests); the output ends with
# ctest's summary. PANEL_SANITIZE=1 runs it in the sanitizer build
# (build-sanitize/, compiled by clang), where the first sanitizer report
# fails the test.
# scripts/test.sh runs every test: this suite in both builds, and more.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
default_dir="$root/build"
[ "${PANEL_SANITIZE:-0}" = 1 ] && default_dir="$root/build-sanitize"
build_dir="${BUILD_DIR:-$default_dir}"

bash "$root/scripts/setup.sh"
# The FlightGear test's simulator (about 1.5 GB), installed here rather than
# inside the test, whose time limit a first download could exceed.
bash "$root/scripts/setup_flightgear.sh"
BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}"
