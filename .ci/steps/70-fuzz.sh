#!/usr/bin/env bash
# Differential fuzzing of call sequences: libFuzzer under ASan+UBSan across the cores, then a run under MemorySanitizer.
set -euo pipefail
asan_seconds="${BROVANTA_FUZZ_SECONDS:-100}"
msan_seconds="${BROVANTA_MSAN_FUZZ_SECONDS:-20}"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# run <fuzzer> <work dir> <libFuzzer options...>: fuzzes from a copy of the
# committed corpus; fails on any finding, whatever libFuzzer's exit status.
run() {
  local fuzzer=$1 work=$2
  shift 2
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  local status=0
  "$fuzzer" -max_len=8192 -timeout=30 -artifact_prefix="$work/artifacts/" "$@" \
    "$work/corpus" fuzz/corpus >"$work/log.txt" 2>&1 || status=$?
  grep -E '^#[0-9]+.*(DONE|cov:)' "$work/log.txt" | tail -n 1 || true
  grep -E '^Done [0-9]+ runs|^INFO: exiting' "$work/log.txt" | tail -n 1 || true
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    echo "fuzzer finding (exit status $status); the log ends:"
    tail -n 60 "$work/log.txt"
    ls -l "$work/artifacts"
    return 1
  fi
}

cmake --preset fuzz -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset fuzz
echo "ASan+UBSan: $jobs jobs for $asan_seconds s"
run build/fuzz/brovanta_fuzz build/fuzz/run -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 \
  -ignore_ooms=0 -max_total_time="$asan_seconds"

cmake --preset msan -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset msan
echo "MSan: 1 job for $msan_seconds s"
run build/msan/brovanta_fuzz build/msan/run -max_total_time="$msan_seconds"
