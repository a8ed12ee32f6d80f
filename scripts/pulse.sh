# shellcheck shell=bash
# Source this file, then call pulse_start before the sound tests and pulse_stop after them
# (for instance `trap pulse_stop EXIT`).
#
# pulse_start runs a private PulseAudio server on a null sink, so that the tests can record what
# the program plays without touching a real sound device or the user's own server. It exports
# XDG_RUNTIME_DIR, PULSE_SERVER, PULSE_COOKIE and TOCALET_PULSE_SINK for the commands that
# follow; pulse_stop ends the server, removes its folder and gives those variables back their
# earlier values.

_tocalet_pulse_vars=(XDG_RUNTIME_DIR PULSE_SERVER PULSE_COOKIE TOCALET_PULSE_SINK)

pulse_start() {
    if [[ -n ${_tocalet_pulse_pid:-} ]]; then
        echo "pulse_start: already running (pid $_tocalet_pulse_pid)" >&2
        return 1
    fi
    local name
    for name in "${_tocalet_pulse_vars[@]}"; do
        if [[ -v $name ]]; then
            printf -v "_tocalet_pulse_saved_$name" '%s' "${!name}"
        else
            unset "_tocalet_pulse_saved_$name"
        fi
    done
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tocalet-pulse.XXXXXX") || return 1
    _tocalet_pulse_dir=$dir
    if ! mkdir -m 700 "$dir/runtime" "$dir/home"; then
        pulse_stop
        return 1
    fi

    # PulseAudio only warns when run as root; it keeps its cookie under HOME, so HOME is the temp
    # folder. Without DISPLAY and a session bus it cannot start a D-Bus daemon that outlives it.
    env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
        pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
        --load="module-null-sink sink_name=tocalet_null norewinds=1" \
        --load="module-native-protocol-unix auth-anonymous=1" \
        >"$dir/pulseaudio.log" 2>&1 &
    _tocalet_pulse_pid=$!

    export XDG_RUNTIME_DIR="$dir/runtime"
    export PULSE_SERVER="unix:$dir/runtime/pulse/native"
    # Clients create the cookie file when it is missing; this keeps it out of the user's home.
    export PULSE_COOKIE="$dir/home/cookie"

    local i
    for ((i = 0; i < 100; i++)); do
        if ! kill -0 "$_tocalet_pulse_pid" 2>/dev/null; then
            echo "pulse_start: pulseaudio exited; its log:" >&2
            cat "$dir/pulseaudio.log" >&2
            pulse_stop
            return 1
        fi
        if pactl info >/dev/null 2>&1; then
            export TOCALET_PULSE_SINK=tocalet_null
            return 0
        fi
        sleep 0.1
    done
    echo "pulse_start: no answer from pulseaudio within 10 s; its log:" >&2
    cat "$dir/pulseaudio.log" >&2
    pulse_stop
    return 1
}

pulse_stop() {
    [[ -n ${_tocalet_pulse_dir:-} ]] || return 0
    if [[ -n ${_tocalet_pulse_pid:-} ]]; then
        kill "$_tocalet_pulse_pid" 2>/dev/null || true
        wait "$_tocalet_pulse_pid" 2>/dev/null || true
    fi
    local name saved
    for name in "${_tocalet_pulse_vars[@]}"; do
        saved=_tocalet_pulse_saved_$name
        if [[ -v $saved ]]; then
            export "$name=${!saved}"
            unset "$saved"
        else
            unset "$name"
        fi
    done
    rm -rf "$_tocalet_pulse_dir"
    unset _tocalet_pulse_pid _tocalet_pulse_dir
    return 0
}
