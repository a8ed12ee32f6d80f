# shellcheck shell=bash
# Source this file, then call bus_start FOLDER. It starts a private D-Bus session bus (the
# daemon tells its address on a descriptor), logs into FOLDER, exports DBUS_SESSION_BUS_ADDRESS
# for the commands that follow, and adds the daemon to the caller's pids array, for the caller
# to stop. The user's own session bus is never reached. When no bus comes up it prints the
# daemon's log and returns 1, leaving DBUS_SESSION_BUS_ADDRESS as it was.
bus_start() {
    local dir=$1 daemon address=""
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus-address" \
        >"$dir/dbus.log" 2>&1 &
    daemon=$!
    pids+=("$daemon")
    for _ in $(seq 100); do
        address=$(head -n 1 "$dir/bus-address" 2>/dev/null)
        [ -n "$address" ] && break
        kill -0 "$daemon" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$address" ] || ! kill -0 "$daemon" 2>/dev/null ||
        ! env DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
            --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; then
        echo "bus_start: no session bus came up; the daemon's log ($dir/dbus.log):" >&2
        cat "$dir/dbus.log" >&2 2>/dev/null
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS=$address
}
