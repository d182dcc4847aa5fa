#!/usr/bin/env bash
# The test against a real FlightGear (ctest: FlightGear.LiveFeed): installs
# FlightGear, Xvfb and D-Bus when they are missing, then runs
# flightgear.test.mjs, which starts fgfs headless and `panel serve --feed`.
#
#   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/flightgear-artifacts bash tests/browser/flightgear.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/../../scripts/setup_flightgear.sh"
# Paths given relative to where the test was started.
export PANEL_BINARY="$(realpath "${PANEL_BINARY:-build/bin/panel}")"
export ARTIFACTS_DIR="$(realpath -m "${ARTIFACTS_DIR:-build/flightgear-artifacts}")"

cd "$here"
exec node --test flightgear.test.mjs
