#!/usr/bin/env bash
# The stores whose scoring grows with the square of the rows, the 2^22-row step and the memory per row, timed once each as TSV.
#
# usage: bench/quadratic.sh [BUILD_DIR] > quadratic.tsv
# One call per store (they take 5 to 35 s each on today's library), each
# under a timeout (BENCH_TIMEOUT seconds, default 300); a store that runs out
# of time is listed with "timeout". With BROVANTA_BASELINE_LIBRARY set each
# store is scored by both libraries in turn and the ratio printed. The
# mapped and resident bytes per row are what the process grew by over the
# sizing, the appends and the call.
set -euo pipefail
build=${1:-build/default}
store=$build/bench_store
limit=${BENCH_TIMEOUT:-300}
[ -x "$store" ] || { echo "no $store: build the bench first" >&2; exit 1; }

cases=(
  "every 5 of 1..40 compared at 7 positions (two zeros each), t2|--every 5 1 40 --width 7 --threshold 2"
  "1,000,000 rows of 7 from 1..30 with repeats, t3|--repeats 1000000 7 1 30 --threshold 3"
  "1,000,000 rows of 7 from 1..49 with repeats, t3|--repeats 1000000 7 1 49 --threshold 3"
  "999,999 rows of 7 from 1..30 with repeats, t3|--repeats 999999 7 1 30 --threshold 3"
  "2,000,000 random 7 of 0..255, t2|--draws 2000000 7 0 255 --threshold 2"
  "2,000,000 random 6 of 1..49, t2|--draws 2000000 6 1 49 --threshold 2"
  "4,194,304 rows of 1..6 and one of 7..200, t0|--common-six 4194304 --threshold 0"
  "4,194,305 rows of 1..6 and one of 7..200, t0|--common-six 4194305 --threshold 0"
  "1,000,000 random 5 of 1..90, t2|--draws 1000000 5 1 90 --threshold 2"
)

printf 'store\trows\tms\tmapped_B_per_row\tresident_B_per_row%b\n' \
  "${BROVANTA_BASELINE_LIBRARY:+\tbaseline_ms\tbaseline_mapped_B_per_row\tlibrary/baseline}"
for c in "${cases[@]}"; do
  name=${c%%|*}
  read -r -a args <<<"${c#*|}"
  if ! result=$(timeout "$limit" "$store" "${args[@]}" --calls 1); then
    printf '%s\t\ttimeout after %s s\n' "$name" "$limit"
    continue
  fi
  awk -F'\t' -v n="$name" '
    $1 == "store" { rows = $4 }
    $1 == "library" { line = n "\t" rows "\t" $5 "\t" $9 "\t" $11 }
    $1 == "baseline" { line = line "\t" $5 "\t" $9 }
    $1 == "library/baseline" { line = line "\t" $2 }
    $1 == "MISMATCH:" { line = line "\tMISMATCH" }
    END { print line }' <<<"$result"
done
