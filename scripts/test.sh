#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build, once under the address and
# undefined-behaviour sanitizers, plus a bounded fuzz run. Starts its own X servers (one with
# openbox, a second with metacity), window managers, sound server and session bus, and stops
# them again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${tocalet_packages_build[@]}" "${tocalet_packages_test[@]}"
ensure_locales

git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror

jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if declare -F pulse_stop >/dev/null; then pulse_stop || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/xserver.sh
x_start "$work"
# A second display whose window manager draws thicker title bars, for the frame tests.
mkdir "$work/metacity"
x_start_metacity "$work/metacity"
export TOCALET_REQUIRE_X=1

if [ -f scripts/pulse.sh ]; then
    source scripts/pulse.sh
    pulse_start
    export TOCALET_REQUIRE_AUDIO=1
fi

# Every program the tests start, the install check's included, finds this bus and no other.
source scripts/bus.sh
mkdir "$work/bus"
bus_start "$work/bus"
export TOCALET_REQUIRE_DBUS=1

# About a minute of fuzzing the settings document, bounded so that CI time stays known.
if [ -x fuzz/run.sh ]; then fuzz/run.sh 60; fi
scripts/install-check.sh

# The asan test preset turns the leak checker off: Qt and fontconfig keep caches for the
# process's life. The checker runs in the reliability suite, where it is told what those are.
ctest --preset asan -j "$jobs"
ctest --preset dev -j "$jobs"
