#!/usr/bin/env bash
# Times the folder listing against the plug-in's (and the bitmap reader's) own
# time on the same files and prints the figures, which also go to
# BUILD/bench/results.txt. The photographs are fetched once into BUILD/bench-data.
# A run takes about seven minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
build=$(cd "$build" && pwd)
data=$build/bench-data
mkdir -p "$data"

# Debian's wallpapers that are JPEG photographs, up to 5120 x 2880 pixels.
wallpapers=(plasma-workspace-wallpapers mate-backgrounds desktop-base ukui-wallpapers
    lomiri-wallpapers-16.04 lomiri-wallpapers-20.04)
wanted=100

fetch_photos() {
    local work
    work=$(mktemp -d)
    if ! (cd "$work" && apt-get download "${wallpapers[@]}") >"$work/log" 2>&1; then
        echo "apt-get download failed (no network or apt?): the photos are what is there" >&2
        rm -rf "$work"
        return 0
    fi
    local deb
    for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/tree"; done
    rm -rf "$data/photos"
    mkdir -p "$data/photos"
    local n=0 sum path w h
    # Each picture once, however many names the packages give it.
    while read -r sum path; do
        read -r w h < <(identify -ping -format '%w %h\n' "$path[0]" 2>/dev/null) || continue
        ((w * h <= 5120 * 2880)) || continue
        n=$((n + 1))
        cp "$path" "$data/photos/$(printf %03d "$n")-$(basename "$(dirname "$path")")-$(basename "$path")"
    done < <(find "$work/tree" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -exec md5sum {} + |
             sort -k1,1 -u)
    local distinct=$n copies=0
    while ((n > 0 && n < wanted)); do
        path=$(ls "$data/photos" | sed -n "$((copies % distinct + 1))p")
        n=$((n + 1)) copies=$((copies + 1))
        cp "$data/photos/$path" "$data/photos/$(printf %03d "$n")-copy-of-$path"
    done
    echo "$distinct distinct JPEGs from ${wallpapers[*]}; $copies copies under other names" \
        >"$data/photos.txt"
    rm -rf "$work"
}
[[ -f $data/photos.txt ]] || fetch_photos
photos_note=$(cat "$data/photos.txt" 2>/dev/null ||
    echo "not fetched; $(ls "$data/photos" 2>/dev/null | wc -l) files already there")

source "$root/scripts/wine-env.sh" "$build"
start_wine_session

mkdir -p "$build/bench"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
wine "$build/bench/scan_bench.exe" "$(winepath -w "$data")" "$(winepath -w "$build/dist/ifwic.spi")" \
    "$(winepath -w "$build/bench/results.txt")" \
    "machine: $(wine --version), $cpu, $(nproc) cores, $(uname -sr)" \
    "source: $(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)" \
    "photos: $photos_note" 2> >(grep -v 'FS volume label' >&2) | tr -d '\r'
echo "results: $build/bench/results.txt"
