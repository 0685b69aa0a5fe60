#!/usr/bin/env bash
# Fuzzes the bitmap file check on the host with libFuzzer (clang, address and
# undefined-behaviour sanitizers), seeded with the sample generator's files and
# with the inputs of past findings (tests/fuzz/regressions), which run first.
# Usage: fuzz-bmp.sh [seconds]   (default 60; BUILD_DIR picks the build folder)
# Works in BUILD_DIR/fuzz; a crash leaves its input in fuzz/crashes and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${BUILD_DIR:-$root/build}/fuzz
mkdir -p "$work/seeds" "$work/corpus" "$work/crashes"

flags=(-std=c++17 -g -O1 -Wall -Wextra -Werror -I "$root/vcl" -I "$root/tests/support")
clang++ "${flags[@]}" -o "$work/write-seeds" \
    "$root/tests/fuzz/WriteBitmapSeeds.cpp" "$root/tests/support/BitmapSamples.cpp"
"$work/write-seeds" "$work/seeds"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -o "$work/bitmap-fuzz" "$root/tests/fuzz/BitmapFileFuzz.cpp" "$root/vcl/graphics/BitmapFileFormat.cpp"

# New finds go to corpus, which later runs start from.
"$work/bitmap-fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "$work/corpus" "$work/seeds" "$root/tests/fuzz/regressions"
