#!/bin/sh
# Builds the fuzz targets (the settings parser, the network view's request-head reader) with
# clang and runs each for half of SECONDS.
# usage: fuzz/run.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR defaults to $TOCALET_FUZZ_BUILD, then
# build/fuzz in the repository). Exits non-zero when a target crashes, leaks or hangs.
set -eu

seconds=${1:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-${TOCALET_FUZZ_BUILD:-$repo/build/fuzz}}
mkdir -p "$build"
build=$(cd "$build" && pwd)

fuzz_cxx() {
    ${CXX_FUZZ:-clang++} -std=c++20 -g -O1 -Wall -Wextra -Werror \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$repo" "$@"
}
fuzz_cxx "$repo/settings/SettingsFile.cpp" "$repo/settings/TocaletSettings.cpp" \
    "$repo/settings/Presets.cpp" "$repo/fuzz/settings_fuzz.cpp" \
    -o "$build/settings_fuzz"
fuzz_cxx "$repo/core/StageRules.cpp" "$repo/fuzz/stage_head_fuzz.cpp" -o "$build/stage_head_fuzz"

seeds="$build/seeds"
mkdir -p "$seeds" "$build/corpus"
printf '[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Config]\r\nSound=C:\\WINDOWS\\Media\\chimes.wav\r\n\r\n' \
    >"$seeds/saved.ini"
printf 'junk\n; comment\n[window]\nLeft = $FFFFFFFF\nStayOnTop=x1E\nbare line\n\n[Alarm0]\rmin=0x7fffffff\r[alarm0]\r\nChk=-1\r\n' \
    >"$seeds/handwritten.ini"
printf '[Config]\r\nSound=a=b\0after\r\n[ Notes ]\r\n=\r\n[]\r\n\t\001x\377\r\n' >"$seeds/odd.ini"
printf '[Presets]\r\nCount=3\r\n[Preset1]\r\nName=a&b\r\nMin0=12\r\nBells0=3\r\n[preset2]\r\nName=a&b\r\n[Preset3]\r\nName=\343\201\202\r\nLongCount=1\r\n' \
    >"$seeds/presets.ini"
if [ -d "$repo/tests/data/settings" ]; then
    find "$repo/tests/data/settings" -type f -exec cp {} "$seeds/" \;
fi

heads="$build/head-seeds"
mkdir -p "$heads" "$build/head-corpus"
printf 'GET /api/v1/state?token=abc HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n' >"$heads/get.txt"
printf 'POST /api/v1/message HTTP/1.1\r\nHost: [::1]:8470\r\nAuthorization: Bearer abc\r\nContent-Length: 12\r\nOrigin: http://[::1]:8470\r\n\r\n{"text":"a"}' \
    >"$heads/post.txt"
printf 'GET /api/v1/events HTTP/1.1\r\nHost: stage.local\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n' \
    >"$heads/upgrade.txt"
printf 'GET /web/%%2e%%2e/x HTTP/1.0\r\nX: a\r\n b\r\nContent-Length: 1\r\nContent-Length: -1\r\nTransfer-Encoding: chunked\r\n\r\n' \
    >"$heads/odd.txt"

# Crash reproducers land in the build folder, not wherever the script was started from.
first=$((seconds / 2))
"$build/settings_fuzz" -max_total_time="$first" -max_len=4096 -timeout=10 \
    -artifact_prefix="$build/" "$build/corpus" "$seeds"
exec "$build/stage_head_fuzz" -max_total_time="$((seconds - first))" -max_len=9000 -timeout=10 \
    -artifact_prefix="$build/stage-" "$build/head-corpus" "$heads"
