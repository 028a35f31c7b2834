#!/usr/bin/env bash
# Line and branch coverage of src/ from the test suite and the corpus replays (clang source-based coverage).
set -euo pipefail
tool() {  # Debian names the LLVM tools with their version; the plain name is a link when llvm is installed
  local name
  for name in "$1" "$1-14" "$1-15" "$1-16"; do
    command -v "$name" >/dev/null && { echo "$name"; return; }
  done
  echo "no $1 found" >&2
  return 1
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)
build=build/coverage
rm -rf "$build/profiles"
cmake --preset coverage -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset coverage
ctest --preset coverage
"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/coverage.profdata"
# The library itself, its build with the test switches (the forced methods
# and kernels), the in-process replay (the library's sources, scored by
# every method and kernels) and the test that compiles the fatal-error source.
objects=("$build/libbrovanta.so" -object "$build/libbrovanta_testing.so" -object "$build/brovanta_fuzz_replay_in_process"
  -object "$build/hardening_fatal_choice")
"$cov" report -instr-profile="$build/coverage.profdata" "${objects[@]}" -show-region-summary=false \
  -show-instantiation-summary=false src/
if [ "${BROVANTA_COVERAGE_LINES:-}" = 1 ]; then
  "$cov" show -instr-profile="$build/coverage.profdata" "${objects[@]}" -show-line-counts-or-regions \
    -show-branches=count -region-coverage-lt=100 src/ > "$build/uncovered.txt" || true
fi
