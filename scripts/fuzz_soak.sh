#!/usr/bin/env bash
# The long fuzz run: every built module fuzzed at once (scripts/fuzz.sh, one
# run a module, at nice 19) for SECONDS (default 3600), with the resident
# memory of each run (the fuzzer and its child processes together) written
# to LOG_DIR/<Module>.log once a minute, so that growth over the hour shows:
#
#   bash scripts/fuzz_soak.sh 3600 /work/fuzzlogs
#
# Each log line: the minutes since the start, the kilobytes resident, and
# the number of processes counted. The runs' own output goes to
# build-fuzz/fuzz-<Module>.log; LOG_DIR/status holds each run's exit status.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3600}"
log_dir="$(realpath -m "${2:-$root/build-fuzz/soak}")"
build_dir="${BUILD_DIR:-$root/build-fuzz}"
mkdir -p "$log_dir"

bash "$root/scripts/fuzz.sh" 0
modules="$(cd "$build_dir/gauges" && ls -- *.so | sed 's/\.so$//')"

declare -A runs
for module in $modules; do
  FUZZ_BUILD=0 FUZZ_OTHERS=0 FUZZ_MODULES="$module" nice -n 19 bash "$root/scripts/fuzz.sh" "$seconds" \
    >"$log_dir/$module.out" 2>&1 &
  runs[$module]=$!
  : >"$log_dir/$module.log"
done

# The kilobytes resident of a process and all its descendants, and their count.
tree_rss() {
  local pids=("$1") all=() kb=0
  while [ ${#pids[@]} -gt 0 ]; do
    all+=("${pids[@]}")
    mapfile -t pids < <(for p in "${pids[@]}"; do pgrep -P "$p" || true; done)
  done
  for p in "${all[@]}"; do
    # Nothing for a process gone meanwhile, or one that has exited (no VmRSS line).
    local rss
    rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)"
    kb=$((kb + ${rss:-0}))
  done
  echo "$kb ${#all[@]}"
}

start=$SECONDS
running=1
while [ "$running" = 1 ]; do
  running=0
  for module in $modules; do
    pid="${runs[$module]}"
    kill -0 "$pid" 2>/dev/null || continue
    running=1
    echo "$(((SECONDS - start) / 60)) $(tree_rss "$pid")" >>"$log_dir/$module.log"
  done
  [ "$running" = 1 ] && sleep 60
done
: >"$log_dir/status"
for module in $modules; do
  status=0
  wait "${runs[$module]}" || status=$?
  echo "$module $status" >>"$log_dir/status"
done
