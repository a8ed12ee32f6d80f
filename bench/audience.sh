#!/usr/bin/env bash
# Measures what the audience display adds to a counting strip on a 1920×1080 screen: the
# program's CPU time and the X server's (the threads' scheduler run times) over a window while it counts, with the strip alone,
# with the display open full screen (every item on and a message up), and after the display
# has been opened and closed again. The display may cost at most twice the strip alone; closed,
# it must cost nothing. The window begins seconds after the display opened: the pictures of its
# digits, drawn once for its size and colours in its first seconds, are not in it.
#
# usage: bench/audience.sh [--window SECONDS] [--runs N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
window=30
runs=3
build=
while [ $# -gt 0 ]; do
    case $1 in
    --window) window=$2; shift ;;
    --runs) runs=$2; shift ;;
    --build) build=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [ -z "$build" ]; then
    for b in build/release build/dev; do [ -x "$b/bin/Tocalet" ] && build=$b && break; done
fi
[ -x "$build/bin/Tocalet" ] || { echo "no built program: build first" >&2; exit 2; }
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
pids+=($!)
unset PULSE_SERVER
# Each copy has a session bus of its own, so that the commands below reach only it.

# One CPU window: prints the program's and the X server's CPU milliseconds.
measure() {
    local setup=$1 dir
    dir=$(mktemp -d "$work/run.XXXX")
    cp "$build/bin/Tocalet" "$dir/"
    printf '[Alarm0]\r\nMin=20\r\nSec=0\r\nChk=1\r\n\r\n[Audience]\r\nFullScreen=1\r\nShowNext=1\r\nShowClock=1\r\nShowEnd=1\r\n' \
        >"$dir/Tocalet.ini"
    dbus-run-session -- bash -c '
        cd "$1"
        ./Tocalet >/dev/null 2>&1 &
        program=$!
        # Its name on the bus, before any command: one sent earlier would start a copy of its own.
        for _ in $(seq 100); do
            gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.NameHasOwner org.tocalet.Tocalet 2>/dev/null |
                grep -q true && break
            sleep 0.1
        done
        case $2 in
        open) ./Tocalet --audience; ./Tocalet --message "あと5分です。まとめてください" ;;
        closed)
            ./Tocalet --audience
            sleep 2
            wmctrl -c "大きな表示 - Tocalet"
            ;;
        esac
        sleep 2
        ./Tocalet --start
        sleep 2
        # Run time in nanoseconds of every thread alive at the end, from the scheduler.
        ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk "{ s += \$1 } END { print s }"; }
        p0=$(ns $program)
        x0=$(ns "$4")
        sleep "$3"
        p1=$(ns $program)
        x1=$(ns "$4")
        if [ "$2" = closed ] && xdotool search --name "^大きな表示" >/dev/null 2>&1; then
            echo "the display did not close" >&2
        fi
        echo "$((p1 - p0)) $((x1 - x0))"
        kill $program
    ' _ "$dir" "$setup" "$window" "$xvfb" | awk '{ printf "%.1f %.1f\n", $1 / 1e6, $2 / 1e6 }'
}

declare -A program server
for ((i = 1; i <= runs; i++)); do
    for setup in strip open closed; do
        read -r p x < <(measure "$setup")
        program[$setup]+="$p "
        server[$setup]+="$x "
    done
    echo "run $i of $runs done" >&2
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "–" }'; }
s=$(median "${program[strip]}")
echo "| counting for $window s, $runs runs (median) | Tocalet CPU | X server CPU | Tocalet ÷ strip alone |"
echo "|---|---:|---:|---:|"
for setup in strip open closed; do
    p=$(median "${program[$setup]}")
    echo "| $setup | $p ms | $(median "${server[$setup]}") ms | $(ratio "$p" "$s") |"
done
