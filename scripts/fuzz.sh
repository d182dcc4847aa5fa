#!/usr/bin/env bash
# Builds the fuzz target with clang into build-fuzz/ and fuzzes every built
# module in turn, SECONDS (default 3) each:
#
#   bash scripts/fuzz.sh            # the bounded run of .ci/run
#   bash scripts/fuzz.sh 600        # ten minutes a module
#   FUZZ_MODULES="Veltrix_EICAS Veltrix_HSI" bash scripts/fuzz.sh 3600
#
# The corpus of each module grows in build-fuzz/corpus/<Module>/ from run to
# run; an input that breaks a rule or draws a sanitizer report is written to
# build-fuzz/crashes/<Module>/ and fails the run. Copy such a file to
# fuzz/regressions/<Module>-<name> to replay it in the normal suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3}"
build_dir="${BUILD_DIR:-$root/build-fuzz}"
jobs="${JOBS:-$(nproc)}"

FUZZ=1 bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" -j "$jobs" --target panel_fuzz panel_fuzz_inputs panel_fuzz_http

modules="${FUZZ_MODULES:-}"
if [ -z "$modules" ]; then
  modules="$(cd "$build_dir/gauges" && ls -- *.so | sed 's/\.so$//')"
fi
status=0
for module in $modules; do
  corpus="$build_dir/corpus/$module"
  crashes="$build_dir/crashes/$module"
  mkdir -p "$corpus" "$crashes"
  # Inputs kept in the regression folder seed the corpus too.
  find "$root/fuzz/regressions" -name "$module-*" -exec cp -n {} "$corpus/" \; 2>/dev/null || true
  echo "fuzzing $module for ${seconds}s"
  # A small quarantine keeps the memory of a long run flat (use-after-free is
  # still found within it); inputs of any length from the start.
  if ! ASAN_OPTIONS="quarantine_size_mb=16:${ASAN_OPTIONS:-}" PANEL_FUZZ_MODULE="$module" \
      "$build_dir/bin/panel_fuzz" -max_total_time="$seconds" -max_len=2048 -len_control=0 \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$crashes/" "$corpus" >"$build_dir/fuzz-$module.log" 2>&1; then
    echo "panel_fuzz: $module: a crash or broken rule; input and log:" >&2
    ls "$crashes" >&2
    grep -m5 -E "panel_fuzz: |ERROR: |runtime error" "$build_dir/fuzz-$module.log" >&2 || true
    status=1
  fi
done
# The file readers, seeded with the project's own files (first byte: 0
# scenario, 1 layout, 2 bitmap, 3 bitmap list, 4 flight).
corpus="$build_dir/corpus/inputs"
crashes="$build_dir/crashes/inputs"
mkdir -p "$corpus" "$crashes"
seed() { { printf "\\$(printf %o "$1")"; cat "$2"; } >"$corpus/seed-$1-$(basename "$2")"; }
for file in "$root"/scenarios/*.json; do [[ "$file" == *.flight.json ]] || seed 0 "$file"; done
seed 1 "$root/panels/default.cfg"
seed 2 "$build_dir/gauges/Veltrix_parkbrake/0x1100.bmp"
seed 3 "$build_dir/gauges/Veltrix_parkbrake/bitmaps.txt"
for file in "$root"/scenarios/*.flight.json; do seed 4 "$file"; done
echo "fuzzing the file readers for ${seconds}s"
if ! ASAN_OPTIONS="quarantine_size_mb=16:${ASAN_OPTIONS:-}" "$build_dir/bin/panel_fuzz_inputs" \
    -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$crashes/" "$corpus" >"$build_dir/fuzz-inputs.log" 2>&1; then
  echo "panel_fuzz_inputs: a crash or a bad message; input and log:" >&2
  ls "$crashes" >&2
  grep -m5 -E "panel_fuzz_inputs: |ERROR: |runtime error" "$build_dir/fuzz-inputs.log" >&2 || true
  status=1
fi
# panel serve's HTTP side, seeded with a request of each route (first byte:
# 0 the loopback server, 1 the one that wants its key; H0ST and K3Y stand
# for its address and key).
corpus="$build_dir/corpus/http"
crashes="$build_dir/crashes/http"
mkdir -p "$corpus" "$crashes"
http_seed() { printf "$2" >"$corpus/seed-$1"; }
http_seed page '\0GET / HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed file '\0GET /static/viewer.css HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed panel '\1GET /api/panel HTTP/1.1\r\nHost: H0ST\r\nX-Panel-Key: K3Y\r\n\r\n'
http_seed state '\0GET /api/state HTTP/1.1\r\nHost: H0ST\r\n\r\nGET /api/tokens HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed inspect '\0GET /api/inspect?module=Veltrix_parkbrake HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed stream '\1GET /api/stream?window=0&key=K3Y HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed mouse '\0POST /api/mouse HTTP/1.1\r\nHost: H0ST\r\nContent-Type: application/json\r\nContent-Length: 65\r\n\r\n{"window": 0, "x": 260, "y": 20, "action": "press", "pointer": 1}'
http_seed control '\0POST /api/control HTTP/1.1\r\nHost: H0ST\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n13\r\n{"action": "pause"}\r\n0\r\n\r\n'
echo "fuzzing the HTTP server for ${seconds}s"
if ! ASAN_OPTIONS="quarantine_size_mb=16:${ASAN_OPTIONS:-}" "$build_dir/bin/panel_fuzz_http" \
    -max_total_time="$seconds" -max_len=32768 -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$crashes/" "$corpus" >"$build_dir/fuzz-http.log" 2>&1; then
  echo "panel_fuzz_http: a crash or a bad answer; input and log:" >&2
  ls "$crashes" >&2
  grep -m5 -E "panel_fuzz_http: |ERROR: |runtime error" "$build_dir/fuzz-http.log" >&2 || true
  status=1
fi
exit "$status"
