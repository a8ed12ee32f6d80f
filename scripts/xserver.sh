# shellcheck shell=bash
# Source this file, then call x_start FOLDER. It starts a private X server (Xvfb picks a free
# display number and tells it on a descriptor) with openbox on it, logs into FOLDER, exports
# DISPLAY, and adds both processes to the caller's pids array, for the caller to stop. When
# either does not come up it prints both logs and returns 1, leaving DISPLAY as it was.
x_start() {
    local dir=$1 xvfb wm number="" before_set=${DISPLAY+set} before=${DISPLAY-}
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    number=$(cat "$dir/display" 2>/dev/null)
    if ! [[ $number =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb" 2>/dev/null; then
        _x_fail "$dir" "no X server came up"
        return 1
    fi
    export DISPLAY=":$number"

    openbox >"$dir/openbox.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    # "window id #" only once the window manager is there: without it xprop says "no such atom
    # on any window", and a window mapped while openbox starts may never be shown.
    for _ in $(seq 100); do
        kill -0 "$wm" 2>/dev/null || break
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; then
            return 0
        fi
        sleep 0.05
    done
    _x_fail "$dir" "no window manager came up on $DISPLAY"
    if [ -n "$before_set" ]; then export DISPLAY=$before; else unset DISPLAY; fi
    return 1
}

_x_fail() {
    echo "x_start: $2; the X server's log ($1/xvfb.log):" >&2
    cat "$1/xvfb.log" >&2 2>/dev/null
    echo "x_start: the window manager's log ($1/openbox.log):" >&2
    cat "$1/openbox.log" >&2 2>/dev/null || echo "(openbox was not started)" >&2
}
