#!/usr/bin/env bash
# Builds everything and runs every test: static analysis, then the test
# programs under Wine on a private X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
"$root/scripts/cppcheck.sh"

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
