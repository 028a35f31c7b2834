#!/usr/bin/env bash
# The whole suite again, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --preset clang-asan -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset clang-asan
ASAN_OPTIONS=detect_leaks=1 ctest --preset clang-asan
