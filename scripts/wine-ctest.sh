#!/usr/bin/env bash
# Runs CTest for a build folder under Wine on private X displays, as many
# cases at a time as the machine has processors (TESSALINE_TEST_JOBS to
# choose), each in a test slot of its own (see wine-env.sh).
# Usage: wine-ctest.sh BUILD_DIR [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift

jobs=${TESSALINE_TEST_JOBS:-$(nproc)}
source "$root/scripts/wine-env.sh" "$build"
start_wine_session "$jobs"
# One resource "slots" of that many, which every case asks one of.
slot_file=$build/test-slots.json
{
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"slots": ['
    for ((slot = 0; slot < jobs; ++slot)); do
        printf '%s{"id": "%d", "slots": 1}' "$([[ $slot == 0 ]] || echo ,)" "$slot"
    done
    printf ']}]}\n'
} >"$slot_file"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" \
    --resource-spec-file "$slot_file" "$@"
