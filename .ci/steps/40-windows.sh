#!/usr/bin/env bash
# The 32-bit and 64-bit DLLs, cross-built with mingw-w64, tested under wine.
set -euo pipefail
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-brovanta}"
wineboot --init >/dev/null 2>&1 || true
for preset in win32 win64; do
  cmake --preset "$preset" -DBROVANTA_WERROR="${BROVANTA_WERROR:-OFF}"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
