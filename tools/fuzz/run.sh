#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, JOBS at a time, and prints
# one line per target: executions, corpus size, findings. Each target works on its own
# copy of the corpus (BUILD/corpus/NAME; the committed seeds in fuzz/corpus/NAME are
# read, never written) and leaves what it finds in BUILD/findings/NAME/ and its output
# in BUILD/logs/NAME.log. Exit status 1 when any target found something.
#
#   tools/fuzz/run.sh BUILD SECONDS [JOBS]      (make fuzz FUZZ_SECONDS=N runs this)
# FUZZ_TARGETS="script store_file" limits the run to those targets.
set -uo pipefail
build=${1:?build folder}
seconds=${2:?seconds per target}
jobs=${3:-2}
top=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$build/corpus" "$build/findings" "$build/logs"
build=$(cd "$build" && pwd)

targets=()
for bin in "$build"/fuzz/fuzz_*; do
  name=$(basename "$bin" | sed 's/^fuzz_//')
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  [ -x "$bin" ] && targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 2
fi

run_one() {
  local name=$1
  local seeds="$top/fuzz/corpus/$name"
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/work/$name"
  # Each target runs in a folder of its own: whatever files an input makes stay there.
  cd "$build/work/$name" || return
  if [ ! -d "$seeds" ]; then
    echo "$name: no seed corpus in fuzz/corpus/$name" > "$build/logs/$name.log"
    return
  fi
  # -close_fd_mask=3: the targets' own chatter (log lines, JSON errors) is dropped;
  # libFuzzer's report and any sanitizer report still reach the log.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "$seeds" > "$build/logs/$name.log" 2>&1
}
export -f run_one
export build seconds top
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

found=0
printf '%-16s %14s %8s %9s\n' target executions corpus findings
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$build/corpus/$name" 2>/dev/null | wc -l)
  findings=$(find "$build/findings/$name" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
  if [ -z "$execs" ]; then
    execs="-"
    grep -q 'no seed corpus' "$log" 2>/dev/null || findings=$((findings + 1))  # it died before its stats
  fi
  [ "$findings" -gt 0 ] && found=1
  printf '%-16s %14s %8s %9s\n' "$name" "$execs" "$corpus" "$findings"
done
if [ $found -ne 0 ]; then
  echo "findings: see $build/findings/ and $build/logs/" >&2
  exit 1
fi
