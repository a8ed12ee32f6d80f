#!/bin/sh
# Builds the settings fuzz target with clang and runs it.
# usage: fuzz/run.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR defaults to $TOCALET_FUZZ_BUILD, then
# build/fuzz in the repository). Exits non-zero when the target crashes, leaks or hangs.
set -eu

seconds=${1:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-${TOCALET_FUZZ_BUILD:-$repo/build/fuzz}}
mkdir -p "$build"
build=$(cd "$build" && pwd)

${CXX_FUZZ:-clang++} -std=c++20 -g -O1 -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$repo" "$repo/settings/SettingsFile.cpp" "$repo/settings/TocaletSettings.cpp" \
    "$repo/settings/Presets.cpp" "$repo/fuzz/settings_fuzz.cpp" \
    -o "$build/settings_fuzz"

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

# Crash reproducers land in the build folder, not wherever the script was started from.
exec "$build/settings_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$build/" "$build/corpus" "$seeds"
