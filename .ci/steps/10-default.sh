#!/usr/bin/env bash
# The README's test command: configure, build and test the Linux Release build.
set -euo pipefail
cmake --preset default -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
cmake --build --preset default
ctest --preset default
