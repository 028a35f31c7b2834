#!/usr/bin/env bash
# The README's test command (the Linux Release workflow), with warnings as errors cached first.
set -euo pipefail
cmake --preset default -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}" >/dev/null
cmake --workflow --preset default
