#!/usr/bin/env bash
# Builds the portable layers (core/, settings/) and their tests for Windows with mingw-w64, in
# build/windows, and runs the tests there under wine. Wine gets a prefix of its own, removed at
# the end, and no display: nothing it does can ask a question. Ends with a PASS or FAIL line.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${tocalet_packages_windows[@]}"

started=$SECONDS
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# Without these a new prefix offers to install Mono and Gecko, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
boot=
cleanup() {
    if [ -n "$boot" ]; then kill "$boot" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "windows-check: FAIL: $*"
    exit 1
}

# A new prefix takes several seconds to set up; that goes on while the build runs. The server
# then stays up until the end, so that each test program starts in a fraction of a second.
mkdir "$WINEPREFIX"
(wineserver -p && timeout 300 wine wineboot --init) >"$work/wineboot.log" 2>&1 &
boot=$!

cmake --preset windows >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    fail "configuring the Windows build"
}
cmake --build --preset windows -j "$(nproc)" || fail "the Windows build"

wait "$boot" || {
    cat "$work/wineboot.log"
    fail "wine could not set up its prefix"
}
boot=
built=$SECONDS
ctest --preset windows -j "$(nproc)" --no-tests=error || fail "tests under wine"
echo "windows-check: PASS (build and wine set-up $((built - started)) s, tests $((SECONDS - built)) s)"
