# Sourced with the build folder as argument: the environment of the project's
# own Wine prefix, and wine_prefix_ready, which makes the prefix on first use.
tessaline_build=${1:?build folder}
export WINEPREFIX="$tessaline_build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialog, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Code page 932 for the program's Shift-JIS texts.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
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

# Starts a private X display and this prefix's Wine services for the rest of
# the calling shell, and stops them when it exits.
start_wine_session() {
    source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
    start_xvfb
    trap 'wineserver -k 2>/dev/null || true; stop_xvfb' EXIT
    wine_prefix_ready
    # Wine's background services start with the first program and would keep
    # the output pipes of whatever runs next open; start them here, apart.
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 </dev/null
}
