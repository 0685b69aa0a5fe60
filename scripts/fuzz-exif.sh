#!/usr/bin/env bash
# Fuzzes the bundled plug-in's orientation reader on the host with libFuzzer
# (clang, address and undefined-behaviour sanitizers), seeded with Exif blocks
# and TIFF structures of every orientation and with liars.
# Usage: fuzz-exif.sh [seconds]   (default 60; BUILD_DIR picks the build folder)
# Works in BUILD_DIR/fuzz-exif; a crash leaves its input in fuzz-exif/crashes and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${BUILD_DIR:-$root/build}/fuzz-exif
mkdir -p "$work/seeds" "$work/corpus" "$work/crashes"

flags=(-std=c++17 -g -O1 -Wall -Wextra -Werror -I "$root/plugins/ifwic" -I "$root/tests/support")
clang++ "${flags[@]}" -o "$work/write-seeds" \
    "$root/tests/fuzz/WriteExifSeeds.cpp" "$root/tests/support/ExifBlock.cpp"
"$work/write-seeds" "$work/seeds"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -o "$work/exif-fuzz" "$root/tests/fuzz/ExifOrientationFuzz.cpp" \
    "$root/plugins/ifwic/ExifOrientation.cpp"

# New finds go to corpus, which later runs start from.
"$work/exif-fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "$work/corpus" "$work/seeds"
