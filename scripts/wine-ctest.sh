#!/usr/bin/env bash
# Runs CTest for a build folder under Wine on a private X display.
# Usage: wine-ctest.sh BUILD_DIR [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift

source "$root/scripts/wine-env.sh" "$build"
start_wine_session
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
