# Sourced: start_xvfb gives this shell a private X display, stop_xvfb ends it.
start_xvfb() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
    tessaline_xvfb_pid=$!
    local n
    for n in $(seq 100); do
        [[ -s $fdfile ]] && break
        sleep 0.1
    done
    [[ -s $fdfile ]] || { echo "Xvfb did not start" >&2; rm -f "$fdfile"; return 1; }
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
}

stop_xvfb() {
    [[ -n ${tessaline_xvfb_pid:-} ]] || return 0
    kill "$tessaline_xvfb_pid" 2>/dev/null || true
    wait "$tessaline_xvfb_pid" 2>/dev/null || true
    tessaline_xvfb_pid=
}
