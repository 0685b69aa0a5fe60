#!/usr/bin/env bash
# Writes a few sample pictures of several formats into the given folder.
set -euo pipefail
out=${1:?folder}
mkdir -p "$out"
cd "$out"
convert -size 640x480 gradient:'#87ceeb-#1e3a8a' \
    -fill '#2e7d32' -draw 'polygon 0,480 0,330 160,250 330,340 470,240 640,320 640,480' \
    -fill '#fff59d' -draw 'circle 520,90 560,90' -quality 90 landscape.jpg
convert -size 480x640 gradient:'#fce4ec-#ad1457' -fill '#ffffff80' \
    -draw 'circle 240,320 240,140' portrait.png
convert -size 50x30 xc:'#ff7043' -fill '#3949ab' -draw 'rectangle 10,8 39,21' small.gif
convert -size 300x200 gradient:'#fff3e0-#e65100' -fill '#004d40' \
    -draw 'roundrectangle 40,40 260,160 20,20' card.tif
convert -size 200x100 pattern:checkerboard -colors 16 -type palette BMP3:checker.bmp
convert -size 1024x768 gradient:'#e0f7fa-#006064' -interlace JPEG -quality 85 progressive.jpg
