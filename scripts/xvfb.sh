# Sourced: start_xvfb [count] gives this shell private X displays (one when
# not told), listed in tessaline_xvfb_displays, the first in DISPLAY;
# stop_xvfb ends them all.
tessaline_xvfb_pids=()
tessaline_xvfb_displays=()

start_xvfb() {
    local count=${1:-1} fdfiles=() i n
    for ((i = 0; i < count; ++i)); do
        fdfiles+=("$(mktemp)")
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"${fdfiles[i]}" \
            >/dev/null 2>&1 &
        tessaline_xvfb_pids+=($!)
    done
    local started=0
    for n in $(seq 100); do
        started=0
        for ((i = 0; i < count; ++i)); do
            [[ -s ${fdfiles[i]} ]] && started=$((started + 1))
        done
        ((started == count)) && break
        sleep 0.1
    done
    for ((i = 0; i < count; ++i)); do
        [[ -s ${fdfiles[i]} ]] && tessaline_xvfb_displays+=(":$(head -n1 "${fdfiles[i]}")")
        rm -f "${fdfiles[i]}"
    done
    ((started == count)) || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=${tessaline_xvfb_displays[0]}
}

stop_xvfb() {
    local pid
    for pid in "${tessaline_xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    tessaline_xvfb_pids=()
    tessaline_xvfb_displays=()
}
