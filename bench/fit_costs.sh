#!/usr/bin/env bash
# Measures each scoring method's own work (bench_kernels), fits the cost model's constants to it and writes them into src/reduce/cost_model.cpp.
#
# usage: bench/fit_costs.sh [BUILD_DIR]      measure, keep bench/data/kernels.tsv, fit
#        bench/fit_costs.sh --fit-only       fit again from the kept bench/data/kernels.tsv
# About ten minutes a run on one core; pinned to one (BENCH_CPU, default 2) so
# that the timings do not move between caches. BENCH_RUNS runs (default 2)
# go into one TSV, one after the other: the large tables' touches cost up to
# half as much again while the machine's other cores are busy, and a fit to
# one run's load chose worse on the other's. Rebuild and run
# bench/choice_sweep.sh afterwards to see the choice the new constants make.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data/kernels.tsv"
if [[ "${1:-}" != "--fit-only" ]]; then
  build=${1:-build/default}
  mkdir -p "$here/data"
  taskset -c "${BENCH_CPU:-2}" "$build/bench_kernels" >"$data.new"
  for ((run = 2; run <= ${BENCH_RUNS:-2}; ++run)); do
    taskset -c "${BENCH_CPU:-2}" "$build/bench_kernels" | tail -n +2 >>"$data.new"
  done
  mv "$data.new" "$data"
fi
/usr/bin/env python3 "$here/fit_costs.py" "$data" "$(cd "$here/.." && pwd)/src/reduce/cost_model.cpp"
