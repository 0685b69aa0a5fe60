# Sourced with the build folder as argument: the environment of the project's
# own Wine prefix, and wine_prefix_ready, which creates the prefix on first use.
tessaline_build=${1:?build folder}
export WINEPREFIX="$tessaline_build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialog, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Code page 932 for the program's Shift-JIS texts.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

wine_prefix_ready() {
    [[ -f $WINEPREFIX/.tessaline-ready ]] && return 0
    mkdir -p "$tessaline_build"
    (
        flock 9
        [[ -f $WINEPREFIX/.tessaline-ready ]] && exit 0
        echo "creating the Wine prefix $WINEPREFIX (once)" >&2
        wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
        local font
        for font in 'ＭＳ Ｐゴシック' 'MS PGothic' 'MS UI Gothic'; do
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d IPAPGothic /f >/dev/null
        done
        for font in 'ＭＳ ゴシック' 'MS Gothic'; do
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d IPAGothic /f >/dev/null
        done
        wineserver -w
        touch "$WINEPREFIX/.tessaline-ready"
    ) 9>"$tessaline_build/.wineprefix.lock"
}
