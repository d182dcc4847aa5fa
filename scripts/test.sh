#!/usr/bin/env bash
# Every test: installs what is missing, builds, and runs the test suite
# (scripts/suite.sh), a very short run of the benchmark to show it still runs
# and writes its JSON (its timings are for reading, never checked here), a
# bounded fuzz run of every built module and of the file readers, the
# threaded tests (ctest label "threaded") in the ThreadSanitizer build, and
# last the whole suite again in the sanitizer build, compiled by clang (in
# both, the first sanitizer report fails the test); the output ends with
# that run's ctest summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/suite.sh
bench="$(build/bin/panel bench --frames 2 --json)"
case "$bench" in
  '{"panel": '*'"figures": [{'*'}') echo "panel bench runs" ;;
  *) echo "panel bench printed no figures: $bench" >&2; exit 1 ;;
esac
bash scripts/fuzz.sh 3
PANEL_SANITIZE=thread bash scripts/build.sh
ctest --test-dir build-tsan -L threaded --output-on-failure -j "${JOBS:-$(nproc)}"
PANEL_SANITIZE=1 bash scripts/suite.sh
