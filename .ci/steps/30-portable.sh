#!/usr/bin/env bash
# The plain C++ filter path (what non-x86 targets build) against the same suite.
set -euo pipefail
cmake --preset portable -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset portable
ctest --preset portable
