#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build, once under the address and
# undefined-behaviour sanitizers, plus a bounded fuzz run, the install check, and the portable
# layers built for Windows with their tests run under wine. The tests start the X servers, window
# managers, session buses and sound servers they need, each its own; this script checks once that
# each comes up, and starts the X server the install check uses.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${tocalet_packages_build[@]}" "${tocalet_packages_test[@]}" \
    "${tocalet_packages_windows[@]}"
ensure_locales

git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror

jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

work=$(mktemp -d)
pids=()
background=()
cleanup() {
    for p in "${background[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if declare -F pulse_stop >/dev/null; then pulse_stop || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Each real-window, bus and sound test starts an X server, window manager, session bus and
# sound server of its own, so that CTest runs them side by side; with these set they fail
# rather than skip when one does not come up. Each service is started once here as well, so
# that a missing one fails at once, with its log.
export TOCALET_REQUIRE_X=1 TOCALET_REQUIRE_AUDIO=1 TOCALET_REQUIRE_DBUS=1
source scripts/xserver.sh
source scripts/pulse.sh
source scripts/bus.sh
mkdir "$work/metacity" "$work/bus"
x_start_metacity "$work/metacity"
pulse_start
pulse_stop
bus_start "$work/bus"
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()
unset TOCALET_METACITY_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The install check's program runs on this display.
x_start "$work"

# The fuzz run, the install check and the Windows build run beside the tests, each into a log of
# its own that is shown when it has ended. About a minute of fuzzing the settings document,
# bounded so that CI time stays known.
run_beside() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    background+=($!)
    names+=("$name")
}
names=()
if [ -x fuzz/run.sh ]; then run_beside fuzz fuzz/run.sh 60; fi
run_beside install-check scripts/install-check.sh
run_beside windows scripts/windows-check.sh

# The tests mostly wait on their servers, windows and timers, so more run at once than there
# are processors. The asan test preset turns the leak checker off: Qt and fontconfig keep caches
# for the process's life. The checker runs in the reliability suite, where it is told what those
# are.
status=0
ctest --preset asan -j $((jobs * 4)) || status=1
ctest --preset dev -j $((jobs * 4)) || status=1
for i in "${!background[@]}"; do
    if wait "${background[$i]}"; then
        echo "== ${names[$i]}: passed"
    else
        status=1
        cat "$work/${names[$i]}.log" >&2
        echo "== ${names[$i]}: FAILED (its output above)" >&2
    fi
done
background=()
exit "$status"
