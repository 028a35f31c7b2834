#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --preset asan -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan
