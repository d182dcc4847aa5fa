#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and fuzzes every built
# module in turn, then the file readers, the FlightGear feed and the HTTP
# server, SECONDS (default 3) each:
#
#   bash scripts/fuzz.sh            # the bounded run of .ci/run
#   bash scripts/fuzz.sh 600        # ten minutes a module
#   FUZZ_MODULES="Veltrix_EICAS Veltrix_HSI" bash scripts/fuzz.sh 3600
#   bash scripts/fuzz.sh 0          # the build only
#
# The corpus of each module grows in build-fuzz/corpus/<Module>/ from run to
# run; an input that breaks a rule or draws a sanitizer report is written to
# build-fuzz/crashes/<Module>/ and fails the run. Copy such a file to
# fuzz/regressions/<Module>-<name> to replay it in the normal suite.
#
# FUZZ_BUILD=0 skips the set-up and the build (a build of an earlier run is
# used), FUZZ_OTHERS=0 fuzzes the modules only (scripts/fuzz_soak.sh runs
# one of these per module).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3}"
build_dir="${BUILD_DIR:-$root/build-fuzz}"
jobs="${JOBS:-$(nproc)}"

if [ "${FUZZ_BUILD:-1}" != 0 ]; then
  FUZZ=1 bash "$root/scripts/setup.sh"
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target panel_fuzz panel_fuzz_inputs panel_fuzz_feed panel_fuzz_http
fi
[ "$seconds" = 0 ] && exit 0

modules="${FUZZ_MODULES:-}"
if [ -z "$modules" ]; then
  modules="$(cd "$build_dir/gauges" && ls -- *.so | sed 's/\.so$//')"
fi
# fuzz NAME TARGET WHAT MAX_LEN [OPTIONS...]: one libFuzzer run of TARGET for
# SECONDS on the corpus build-fuzz/corpus/NAME; a crash or a broken check
# fails the run, with the input and the first lines of the log shown. A small
# quarantine keeps the memory of a long run flat (use-after-free is still
# found within it).
#
# A run is a series of fuzzer processes of at most $runs_per_process inputs
# each, one after another on the one corpus, until SECONDS are up (at least
# one). Every input loads its modules afresh, and AddressSanitizer keeps a
# record of the global variables of every library it saw loaded, also after
# the library is unloaded (a few kilobytes a load): in one process that
# grows with the inputs run, without end, so no process runs more than this
# many (about 50 MB of that record at the most; a process also runs its
# corpus again first, which counts among its inputs).
runs_per_process="${FUZZ_RUNS_PER_PROCESS:-10000}"
status=0
fuzz() {
  local name="$1" target="$2" what="$3" max_len="$4"
  shift 4
  local crashes="$build_dir/crashes/$name"
  mkdir -p "$build_dir/corpus/$name" "$crashes"
  echo "fuzzing $what for ${seconds}s"
  local end=$((SECONDS + seconds)) left="$seconds"
  : >"$build_dir/fuzz-$name.log"
  while :; do
    if ! ASAN_OPTIONS="quarantine_size_mb=16:${ASAN_OPTIONS:-}" "$build_dir/bin/$target" \
        -runs="$runs_per_process" -max_total_time="$left" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=0 "$@" -artifact_prefix="$crashes/" "$build_dir/corpus/$name" \
        >>"$build_dir/fuzz-$name.log" 2>&1; then
      echo "$target: $what: a crash or a broken check; input and log:" >&2
      ls "$crashes" >&2
      grep -m5 -E "$target: |ERROR: |runtime error" "$build_dir/fuzz-$name.log" >&2 || true
      status=1
      return
    fi
    left=$((end - SECONDS))
    ((left > 0)) || return 0
  done
}
for module in $modules; do
  # Inputs kept in the regression folder seed the corpus too.
  mkdir -p "$build_dir/corpus/$module"
  find "$root/fuzz/regressions" -name "$module-*" -exec cp -n {} "$build_dir/corpus/$module/" \; 2>/dev/null || true
  # Inputs of any length from the start.
  PANEL_FUZZ_MODULE="$module" fuzz "$module" panel_fuzz "$module" 2048 -len_control=0
done

[ "${FUZZ_OTHERS:-1}" = 0 ] && exit "$status"

# The file readers, seeded with the project's own files (first byte: 0
# scenario, 1 layout, 2 bitmap, 3 bitmap list, 4 flight).
corpus="$build_dir/corpus/inputs"
mkdir -p "$corpus"
seed() { { printf "\\$(printf %o "$1")"; cat "$2"; } >"$corpus/seed-$1-$(basename "$2")"; }
for file in "$root"/scenarios/*.json; do [[ "$file" == *.flight.json ]] || seed 0 "$file"; done
seed 1 "$root/panels/default.cfg"
seed 2 "$build_dir/gauges/Veltrix_parkbrake/0x1100.bmp"
seed 3 "$build_dir/gauges/Veltrix_parkbrake/bitmaps.txt"
for file in "$root"/scenarios/*.flight.json; do seed 4 "$file"; done
fuzz inputs panel_fuzz_inputs "the file readers" 65536

# The FlightGear feed: replies and the writes made from them (first byte even:
# a raw reply body; odd: a line built of hostile numbers).
fuzz feed panel_fuzz_feed "the FlightGear feed" 4096

# panel serve's HTTP side, seeded with a request of each route (first byte:
# 0 the loopback server, 1 the one that wants its key; H0ST and K3Y stand
# for its address and key).
corpus="$build_dir/corpus/http"
mkdir -p "$corpus"
http_seed() { printf "$2" >"$corpus/seed-$1"; }
http_seed page '\0GET / HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed file '\0GET /static/viewer.css HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed panel '\1GET /api/panel HTTP/1.1\r\nHost: H0ST\r\nX-Panel-Key: K3Y\r\n\r\n'
http_seed state '\0GET /api/state HTTP/1.1\r\nHost: H0ST\r\n\r\nGET /api/tokens HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed inspect '\0GET /api/inspect?module=Veltrix_parkbrake HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed stream '\1GET /api/stream?window=0&key=K3Y HTTP/1.1\r\nHost: H0ST\r\n\r\n'
http_seed mouse '\0POST /api/mouse HTTP/1.1\r\nHost: H0ST\r\nContent-Type: application/json\r\nContent-Length: 65\r\n\r\n{"window": 0, "x": 260, "y": 20, "action": "press", "pointer": 1}'
http_seed control '\0POST /api/control HTTP/1.1\r\nHost: H0ST\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n13\r\n{"action": "pause"}\r\n0\r\n\r\n'
fuzz http panel_fuzz_http "the HTTP server" 32768
exit "$status"
