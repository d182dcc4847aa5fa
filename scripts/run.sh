#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows the live panel
# in the browser with the built-in default flight (panel serve); it prints
# the address to open and runs until Ctrl-C. Arguments go to panel serve,
# e.g. bash scripts/run.sh --port 9000 --flight scenarios/bay_hop.flight.json
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
exec "$build_dir/bin/panel" serve "$@"
