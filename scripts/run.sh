#!/usr/bin/env bash
# Builds Tessaline and starts it in a start folder with the bundled plug-ins
# and some sample pictures. With a display it opens the window; without one
# it runs on a private X display and saves a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"

start=$build/start
mkdir -p "$start"
cp "$build"/dist/* "$start"/
[[ -d $start/samples ]] || "$root/scripts/make-samples.sh" "$start/samples"

source "$root/scripts/wine-env.sh" "$build"
wine_prefix_ready
cd "$start"
if [[ -n ${DISPLAY:-} ]]; then
    exec wine tessaline.exe
fi

start_wine_session
wine tessaline.exe >/dev/null 2>&1 &
sleep 8
shot=$build/screenshots/tessaline.png
mkdir -p "$(dirname "$shot")"
# The window is 640 x 480, centred on the 1280 x 1024 screen.
import -window root -crop 640x480+320+272 "$shot"
echo "screenshot: $shot"
