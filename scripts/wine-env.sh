# Sourced with the build folder as argument: the environment of the project's
# own Wine prefix, and wine_prefix_ready, which makes the prefix on first use.
tessaline_build=${1:?build folder}
export WINEPREFIX="$tessaline_build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialog, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Code page 932, the Japanese system the program is made for; a test may ask
# for another locale (en_US.UTF-8: code page 1252) through TESSALINE_LOCALE.
export LANG=${TESSALINE_LOCALE:-ja_JP.UTF-8}
export LC_ALL=$LANG
# The recycle bin of the prefix's user: Wine moves deleted files into
# $XDG_DATA_HOME/Trash, kept here inside the prefix rather than in the
# developer's own trash. It must exist, or Wine offers to delete for good.
export XDG_DATA_HOME="$WINEPREFIX/xdg-data"
mkdir -p "$XDG_DATA_HOME"

# Bumped whenever the settings below change, so existing prefixes get them.
tessaline_prefix_version=2

wine_prefix_settings() {
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    # Without a window manager, Wine waits two seconds for each managed
    # window to be withdrawn; unmanaged windows go at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    local font
    for font in 'ＭＳ Ｐゴシック' 'MS PGothic' 'MS UI Gothic'; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d IPAPGothic /f
    done
    for font in 'ＭＳ ゴシック' 'MS Gothic'; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d IPAGothic /f
    done
}

wine_prefix_ready() {
    local marker=$WINEPREFIX/.tessaline-ready
    [[ $(cat "$marker" 2>/dev/null) == "$tessaline_prefix_version" ]] && return 0
    mkdir -p "$tessaline_build"
    (
        flock 9
        [[ $(cat "$marker" 2>/dev/null) == "$tessaline_prefix_version" ]] && exit 0
        if [[ ! -f $WINEPREFIX/system.reg ]]; then
            echo "creating the Wine prefix $WINEPREFIX (once)" >&2
            wineboot -i >/dev/null 2>&1
        fi
        wine_prefix_settings >/dev/null 2>&1
        wineserver -w
        echo "$tessaline_prefix_version" >"$marker"
    ) 9>"$tessaline_build/.wineprefix.lock"
}

# The test slots, in which test cases run side by side: slot 0 is this
# prefix; slot k > 0 a prefix of its own, wineslots/k in the build folder,
# copied from it with its Windows folder's system files linked, not copied
# (nothing writes there). Each slot has its own wineserver, and so its own
# registry, desktop, clipboard and recycle bin.
wine_slot_prefix() {
    if [[ $1 == 0 ]]; then
        echo "$tessaline_build/wineprefix"
    else
        echo "$tessaline_build/wineslots/$1"
    fi
}

wine_slot_ready() {
    local slot=$1 main
    main=$(wine_slot_prefix 0)
    local prefix
    prefix=$(wine_slot_prefix "$slot")
    [[ $slot == 0 || $(cat "$prefix/.tessaline-ready" 2>/dev/null) == "$tessaline_prefix_version" ]] &&
        return 0
    rm -rf "$prefix"
    mkdir -p "$prefix"
    (cd "$main" && tar -cf - --exclude=./xdg-data --exclude=./drive_c/windows/system32 \
        --exclude=./drive_c/windows/winsxs --exclude=./.tessaline-ready .) |
        (cd "$prefix" && tar -xf -)
    cp -al "$main/drive_c/windows/system32" "$main/drive_c/windows/winsxs" "$prefix/drive_c/windows/"
    echo "$tessaline_prefix_version" >"$prefix/.tessaline-ready"
}

# Points this shell's Wine at a slot: its prefix, its recycle bin and its
# display, one of TESSALINE_SLOT_DISPLAYS.
wine_use_slot() {
    export WINEPREFIX
    WINEPREFIX=$(wine_slot_prefix "$1")
    export XDG_DATA_HOME="$WINEPREFIX/xdg-data"
    mkdir -p "$XDG_DATA_HOME"
    local displays
    read -r -a displays <<<"${TESSALINE_SLOT_DISPLAYS:-}"
    [[ -z ${displays[$1]:-} ]] || export DISPLAY=${displays[$1]}
}

# Starts private X displays and the Wine services of as many slots (one
# when not told) for the rest of the calling shell, and stops them when it
# exits; the shell is left in slot 0.
start_wine_session() {
    local slots=${1:-1} slot
    source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
    trap stop_wine_session EXIT
    wine_prefix_ready
    start_xvfb "$slots"
    export TESSALINE_SLOT_DISPLAYS="${tessaline_xvfb_displays[*]}"
    tessaline_slots=$slots
    # Wine's background services start with the first program and would keep
    # the output pipes of whatever runs next open; start them here, apart.
    local starting=() pid
    for ((slot = 0; slot < slots; ++slot)); do
        (
            wine_slot_ready "$slot"
            wine_use_slot "$slot"
            wineserver -p
            wine cmd /c exit >/dev/null 2>&1 </dev/null
        ) &
        starting+=($!)
    done
    for pid in "${starting[@]}"; do
        wait "$pid"
    done
    wine_use_slot 0
}

stop_wine_session() {
    local slot stopping=() pid
    for ((slot = 0; slot < ${tessaline_slots:-1}; ++slot)); do
        (wine_use_slot "$slot" && wineserver -k 2>/dev/null || true) &
        stopping+=($!)
    done
    for pid in "${stopping[@]}"; do
        wait "$pid"
    done
    stop_xvfb
}
