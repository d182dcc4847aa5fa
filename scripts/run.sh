#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the demo scenario,
# printing one JSON line per dump.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
"$build_dir/bin/panel" run "$root/scenarios/demo.json"
