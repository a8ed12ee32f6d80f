# shellcheck shell=bash
# Source this file, then call x_start FOLDER [WM]. It starts a private X server (Xvfb picks a free
# display number and tells it on a descriptor) with a window manager on it, openbox unless WM
# says metacity, logs into FOLDER, exports DISPLAY, and adds both processes to the caller's pids
# array, for the caller to stop. When either does not come up it prints both logs and returns 1,
# leaving DISPLAY as it was.
x_start() {
    local dir=$1 wm_name=${2:-openbox} xvfb wm number="" before_set=${DISPLAY+set} before=${DISPLAY-}
    local wm_command
    case $wm_name in
        openbox) wm_command=(openbox) ;;
        # No session manager to register with, and no compositing on a virtual framebuffer.
        metacity) wm_command=(metacity --sm-disable --no-composite) ;;
        *)
            echo "x_start: unknown window manager '$wm_name' (openbox or metacity)" >&2
            return 1
            ;;
    esac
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
        _x_fail "$dir" "no X server came up" "$wm_name"
        return 1
    fi
    export DISPLAY=":$number"

    "${wm_command[@]}" >"$dir/$wm_name.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    # "window id #" only once the window manager is there: without it xprop says "no such atom
    # on any window", and a window mapped while the window manager starts may never be shown.
    for _ in $(seq 100); do
        kill -0 "$wm" 2>/dev/null || break
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; then
            return 0
        fi
        sleep 0.05
    done
    _x_fail "$dir" "no window manager came up on $DISPLAY" "$wm_name"
    if [ -n "$before_set" ]; then export DISPLAY=$before; else unset DISPLAY; fi
    return 1
}

# x_start_metacity FOLDER: a second private X server with metacity, whose title bars are thicker
# than openbox's, for the tests that need one. It exports its display as TOCALET_METACITY_DISPLAY
# and leaves DISPLAY as it was; like x_start it fails loudly.
x_start_metacity() {
    local before_set=${DISPLAY+set} before=${DISPLAY-}
    x_start "$1" metacity || return 1
    export TOCALET_METACITY_DISPLAY=$DISPLAY
    if [ -n "$before_set" ]; then export DISPLAY=$before; else unset DISPLAY; fi
}

_x_fail() {
    echo "x_start: $2; the X server's log ($1/xvfb.log):" >&2
    cat "$1/xvfb.log" >&2 2>/dev/null
    echo "x_start: the window manager's log ($1/$3.log):" >&2
    cat "$1/$3.log" >&2 2>/dev/null || echo "($3 was not started)" >&2
}
