#!/usr/bin/env bash
# Times the folder listing against the least the same work costs (one decode
# per photo, the bitmap reader per bitmap) and against the tools a user would
# pick instead (vipsthumbnail, ImageMagick's convert, libjpeg-turbo's djpeg at
# 1/8) on the same photos, Debian's wallpapers and camera-sized JPEGs, times
# the start-up to a visible window against a bare window with a tree view
# (without plug-ins and with many), times a 12-megapixel photo opened in a
# viewer against its bare decode, and prints the figures, which also go to
# BUILD/bench/results.txt. The photographs are fetched once into
# BUILD/bench-data. A run takes about ten minutes.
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

# A tool from Debian, installed when missing; false when it cannot be.
have_tool() { # command, package
    command -v "$1" >/dev/null || apt-get install -y -qq "$2" >/dev/null 2>&1 || true
    command -v "$1" >/dev/null
}

# 100 baseline JPEGs of 12 to 24 megapixels, as cameras write them, made once
# from the wallpapers by libjpeg-turbo's encoder (cjpeg, quality 90).
camera_sizes=(4000x3000 4896x3264 5472x3648 6000x4000)
make_cameras() {
    local photos=("$data"/photos/*) i size
    [[ -f ${photos[0]} ]] && have_tool cjpeg libjpeg-turbo-progs || return 0
    rm -rf "$data/cameras"
    mkdir -p "$data/cameras"
    for ((i = 0; i < wanted; i++)); do
        size=${camera_sizes[i % ${#camera_sizes[@]}]}
        printf '%s\0%s\0%s\0' "${photos[i % ${#photos[@]}]}" "$size" \
            "$data/cameras/$(printf %03d $((i + 1)))-${size}.jpg"
    done | xargs -0 -n 3 -P "$(nproc)" sh -c \
        '/usr/bin/convert-im6.q16 "$0" -resize "$1^" -gravity center -extent "$1" ppm:- |
         cjpeg -quality 90 -outfile "$2"'
    echo "$wanted JPEGs of ${camera_sizes[*]} made from the wallpapers by cjpeg -quality 90" \
        >"$data/cameras.txt"
}
[[ -f $data/cameras.txt ]] || make_cameras
cameras_note=$(cat "$data/cameras.txt" 2>/dev/null || echo "none made")

source "$root/scripts/wine-env.sh" "$build"
start_wine_session

# A benchmark under Wine: its console's carriage returns go, and Wine's notes
# on FS volume labels.
wine_bench() {
    wine "$@" 2> >(grep -v 'FS volume label' >&2) | tr -d '\r'
}

mkdir -p "$build/bench"
source_note="source: $(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
wine_bench "$build/bench/scan_bench.exe" "$(winepath -w "$data")" "$(winepath -w "$build/dist/ifwic.spi")" \
    "$(winepath -w "$build/bench/results.txt")" \
    "machine: $(wine --version), $cpu, $(nproc) cores, $(uname -sr)" \
    "$source_note" "photos: $photos_note" "cameras: $cameras_note"

# Start-up: from a start folder without plug-ins, and from one with copies of
# the bundled plug-in.
plugins=20
empty=$data/start-empty crowded=$data/start-$plugins
mkdir -p "$empty" "$crowded"
rm -f "$empty"/*.spi "$crowded"/*.spi
for ((i = 1; i <= plugins; i++)); do cp "$build/dist/ifwic.spi" "$crowded/plugin$i.spi"; done
echo | tee -a "$build/bench/results.txt"
wine_bench "$build/bench/startup_bench.exe" "$(winepath -w "$build/dist/tessaline.exe")" \
    "$(winepath -w "$build/bench/bare_window.exe")" "$(winepath -w "$empty")" \
    "$(winepath -w "$crowded")" "$plugins" "$(winepath -w "$build/bench/results.txt")"

# The viewer: one 12-megapixel colour JPEG alone in its folder, made once from
# the largest photo, the one with the most detail (or drawn, when there is none),
# opened and repainted.
view=$data/view
if [[ ! -f $view/photo-12mp.jpg ]]; then
    mkdir -p "$view"
    largest=$(ls -S "$data/photos" 2>/dev/null | head -n1)
    if [[ -n $largest ]]; then
        convert "$data/photos/$largest" -resize '4000x3000^' -gravity center -extent 4000x3000 \
            -type TrueColor -quality 90 "$view/photo-12mp.jpg"
    else
        convert -size 4000x3000 -seed 1 plasma:fractal -quality 90 "$view/photo-12mp.jpg"
    fi
fi
echo | tee -a "$build/bench/results.txt"
wine_bench "$build/bench/view_bench.exe" "$(winepath -w "$view/photo-12mp.jpg")" \
    "$(winepath -w "$build/dist/ifwic.spi")" "$(winepath -w "$build/bench/results.txt")" \
    "$source_note"

# The tools a user would pick instead, over the same photos, one process per
# file as a user runs them. A tool that is missing is installed from Debian
# when apt can, else left out, saying so.
peer() { # name, package, command...
    local name=$1 package=$2
    shift 2
    if ! have_tool "$1" "$package"; then
        echo "$name: not found, and $package could not be installed: left out"
        return
    fi
    local out photos=("$folder"/*) start end
    out=$(mktemp -d)
    start=$(date +%s%N)
    for photo in "${photos[@]}"; do
        run_peer "$name" "$out" "$photo" "$@" >/dev/null 2>&1 || true
    done
    end=$(date +%s%N)
    rm -rf "$out"
    awk -v name="$name" -v ns=$((end - start)) -v n=${#photos[@]} -v ours="$ours" -v one="$one" 'BEGIN {
        ms = ns / 1e6 / n
        if (ours > 0) printf "  %-38s %8.1f ms per file; Tessaline %.1f ms: %.2f of it; with one host %.1f ms: %.2f\n", name, ms, ours, ours / ms, one, one / ms
        else printf "  %-38s %8.1f ms per file\n", name, ms }'
}
run_peer() { # name, output folder, photo, command...
    local name=$1 out=$2 photo=$3
    shift 3
    case $name in
    vips*) "$@" -s 96 -o "$out/%s.jpg" "$photo" ;;
    djpeg*) "$@" -scale 1/8 -outfile "$out/thumbnail.ppm" "$photo" ;;
    *) "$@" "$photo" -thumbnail 96x96 "$out/thumbnail.jpg" ;;
    esac
}
peers() { # title, folder, Tessaline's ms per file, the same with one host
    local title=$1
    folder=$2 ours=$3 one=$4
    [[ -d $folder ]] || return 0
    echo
    echo "$title through other tools, one process per file (their start included),"
    echo "  and Tessaline's listing per file (all hosts, and one host) as a share of theirs:"
    peer "vipsthumbnail -s 96" libvips-tools vipsthumbnail
    # ImageMagick's own, not a program of the same name earlier in PATH.
    peer "ImageMagick convert -thumbnail 96x96" imagemagick /usr/bin/convert-im6.q16
    peer "djpeg -scale 1/8" libjpeg-turbo-progs djpeg
}
ours_for() { sed -n "s/^$1-ms-per-file //p" "$build/bench/results.txt" 2>/dev/null || true; }
{
    peers "the wallpapers" "$data/photos" "$(ours_for photos)" "$(ours_for photos-one-host)"
    peers "the camera-sized JPEGs" "$data/cameras" "$(ours_for cameras)" "$(ours_for cameras-one-host)"
} | tee -a "$build/bench/results.txt"
echo "results: $build/bench/results.txt"
