# shellcheck shell=bash
# Source this file, then call x_start FOLDER. It starts a private X server (Xvfb picks a free
# display number and tells it on a descriptor) with openbox on it, logs into FOLDER, exports
# DISPLAY, and adds both processes to the caller's pids array, for the caller to stop.
x_start() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$dir/display")"
    openbox >"$dir/openbox.log" 2>&1 &
    pids+=($!)
    # "window id #" only once the window manager is there: without it xprop says "no such atom
    # on any window", and a window mapped while openbox starts may never be shown.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #' && break
        sleep 0.05
    done
}
