#!/usr/bin/env bash
# Differential fuzzing of call sequences: in-process with and without sanitizers, the dlopen target, then MemorySanitizer.
#
# The in-process target (the library compiled into the fuzzer, every kernel
# cross-checked) makes nearly all the executions: without sanitizers for
# volume, then under ASan+UBSan for memory faults. The dlopen target keeps
# proving that an unload leaves nothing behind; MSan runs the in-process
# target once more. Each run starts from a copy of the committed corpus; any
# crash, timeout, OOM or artifact fails the step. Times in seconds.
set -euo pipefail
fast_seconds="${BROVANTA_FUZZ_SECONDS:-150}"
asan_seconds="${BROVANTA_ASAN_FUZZ_SECONDS:-30}"
unload_seconds="${BROVANTA_UNLOAD_FUZZ_SECONDS:-15}"
msan_seconds="${BROVANTA_MSAN_FUZZ_SECONDS:-15}"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# A small quarantine keeps ASan's heap from growing into fresh pages on every
# store that an input sizes; freed memory is still poisoned until reused.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"
total=0

# run <fuzzer> <work dir> <jobs> <libFuzzer options...>: replays the committed
# corpus once, then fuzzes from a copy of it in <jobs> independent processes
# (-jobs: no restarts, unlike -fork, which ran at a third of the rate); fails
# on any finding, whatever libFuzzer's exit status.
run() {
  local fuzzer=$1 work=$2 n=$3 seeds=$PWD/fuzz/corpus
  shift 3
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  local status=0
  # A seed that fails would only be dropped by the fuzzing runs' first pass.
  "$fuzzer" -runs=0 "$seeds" >"$work/replay.txt" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    (cd "$work" && "$fuzzer" -timeout=30 -artifact_prefix="$work/artifacts/" -jobs="$n" -workers="$n" "$@" \
      corpus "$seeds" >log.txt 2>&1) || status=$?
  fi
  local log runs=0 last
  for log in "$work"/fuzz-*.log; do
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    echo "  $last"
    runs=$((runs + $(sed -E 's/^#([0-9]+).*/\1/' <<<"${last:-#0}")))
  done
  echo "  $runs executions"
  total=$((total + runs))
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    echo "fuzzer finding (exit status $status); the logs end:"
    tail -n 40 "$work/replay.txt" "$work"/fuzz-*.log
    ls -l "$work/artifacts"
    return 1
  fi
}

cmake --preset fuzz-fast -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset fuzz-fast --target brovanta_fuzz_in_process
echo "in-process, no sanitizers: $jobs jobs for $fast_seconds s"
# Without entropic scheduling: its bookkeeping of rare features took three
# fifths of the time once the library's many template instances were traced.
# Without replacing corpus entries by smaller ones of the same features: in one
# pair of runs on one core it ran half as fast again with the same edges, in
# another no faster beyond the noise (docs/reliability.md). The sanitized
# in-process runs schedule the same way: under ASan half as fast again.
in_process=(-max_len=128 -entropic=0 -reduce_inputs=0)
run "$PWD/build/fuzz-fast/brovanta_fuzz_in_process" "$PWD/build/fuzz-fast/run" "$jobs" "${in_process[@]}" \
  -max_total_time="$fast_seconds"

# The sanitizer presets compile at -O1 (CMakePresets.json): every check is the
# same, the library compiles in three quarters of the time under ASan, and the
# volume run, which finds most, gets the seconds saved.
cmake --preset fuzz -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset fuzz --target brovanta_fuzz_in_process brovanta_fuzz
echo "in-process, ASan+UBSan: $jobs jobs for $asan_seconds s"
run "$PWD/build/fuzz/brovanta_fuzz_in_process" "$PWD/build/fuzz/run-in-process" "$jobs" "${in_process[@]}" \
  -max_total_time="$asan_seconds"
echo "load and unload, ASan+UBSan: $jobs jobs for $unload_seconds s"
run "$PWD/build/fuzz/brovanta_fuzz" "$PWD/build/fuzz/run" "$jobs" -max_len=8192 -max_total_time="$unload_seconds"

cmake --preset msan -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset msan --target brovanta_fuzz_in_process
echo "in-process, MSan: 1 job for $msan_seconds s"
run "$PWD/build/msan/brovanta_fuzz_in_process" "$PWD/build/msan/run" 1 "${in_process[@]}" -max_total_time="$msan_seconds"

echo "executions in all: $total, no finding"
