#!/usr/bin/env bash
# Builds everything and runs every test: static analysis, then the test
# programs under Wine on a private X display. Arguments go to CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
"$root/scripts/cppcheck.sh"
"$root/scripts/wine-ctest.sh" "$build" "$@"
