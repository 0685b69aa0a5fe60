#!/usr/bin/env bash
# Runs CTest for a build folder under Wine on a private X display.
# Usage: wine-ctest.sh BUILD_DIR [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift

source "$root/scripts/wine-env.sh" "$build"
source "$root/scripts/xvfb.sh"
start_xvfb
trap 'wineserver -k 2>/dev/null || true; stop_xvfb' EXIT
wine_prefix_ready
# Wine's background services start with the first program and would keep
# CTest's output pipes open; start them here, away from those pipes.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
