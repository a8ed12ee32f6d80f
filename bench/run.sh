#!/usr/bin/env bash
# Measures the built program against the floors (bench/floor, bench/floor-strip) on a private X
# server, and runs the tick-accuracy and settings-scale programs and the network view under
# WebSocket viewers; writes the tables to bench/results.md.
#
# usage: bench/run.sh [--runs N] [--window SECONDS] [--tick SECONDS] [--build DIR] [--out FILE]
#                     [--starts N] [--cpus N] [--strace] [--skip-startup] [--skip-tick]
#                     [--skip-settings] [--skip-network] [--network-only] [--viewers "0 10 200"]
#   --runs     CPU-window runs, the three programs side by side (default 10)
#   --starts   start-ups of each program, one program at a time (default 30)
#   --window   length of each CPU window, running and stopped (default 60)
#   --tick     length of each tick-accuracy run, idle and busy (default 600)
#   --build    build folder (default build/release, else build/dev); it must have been built
#              with the benchmarks (TOCALET_BUILD_BENCH, on by default)
#   --cpus     run everything (X server, window manager, programs, load) on the first N CPUs
#   --viewers  the numbers of WebSocket viewers of the network view run (default "0 10 200"),
#              each for --runs windows of --window seconds
#   --network-only  only the network view's run: its table replaces the one in --out, the other
#              tables there stay
#   --strace   also count the program's waiting system calls in each stopped window (strace
#              attaches and detaches, which itself wakes every thread once)
# A quick run: bench/run.sh --runs 3 --window 5 --tick 20
# The network view alone, a few minutes: bench/run.sh --network-only --runs 3 --window 20
set -euo pipefail
cd "$(dirname "$0")/.."
args=("$@")

runs=10
starts=30
window=60
tick=600
build=
out=bench/results.md
use_strace=0
do_startup=1
do_tick=1
do_settings=1
do_network=1
network_only=0
viewer_counts="0 10 200"
cpus=
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift ;;
    --starts) starts=$2; shift ;;
    --window) window=$2; shift ;;
    --tick) tick=$2; shift ;;
    --build) build=$2; shift ;;
    --out) out=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --strace) use_strace=1 ;;
    --skip-startup) do_startup=0 ;;
    --skip-tick) do_tick=0 ;;
    --skip-settings) do_settings=0 ;;
    --skip-network) do_network=0 ;;
    --network-only) network_only=1; do_startup=0; do_tick=0; do_settings=0 ;;
    --viewers) viewer_counts=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [ -n "$cpus" ] && [ -z "${TOCALET_BENCH_PINNED:-}" ]; then
    # Everything started from here inherits the affinity, and nproc counts only these CPUs.
    TOCALET_BENCH_PINNED=1 exec taskset -c "0-$((cpus - 1))" bench/run.sh "${args[@]}"
fi
source scripts/deps.sh
ensure_packages "${tocalet_packages_build[@]}" "${tocalet_packages_bench[@]}"
if [ -z "$build" ]; then
    # The release build, made first when there is none with the benchmarks yet.
    if [ ! -x build/release/bench/floor ] && [ ! -x build/dev/bench/floor ]; then
        cmake --preset release >/dev/null
        cmake --build --preset release -j "$(nproc)"
    fi
    for b in build/release build/dev; do [ -x "$b/bench/floor" ] && build=$b && break; done
fi
for f in bin/Tocalet bench/floor bench/floor-strip bench/mapwatch bench/tick_accuracy bench/settings_scale bench/viewers; do
    [ -x "$build/$f" ] || { echo "missing $build/$f: build with the benchmarks first" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

source scripts/xserver.sh
x_start "$work"
export QT_QPA_PLATFORM=xcb
# No sound server: neither program plays a sound here, and none must start one.
unset PULSE_SERVER

status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
# utime + stime of the whole process, in clock ticks
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Per thread: "TID NS SWITCHES", its time on a CPU in nanoseconds (finer than the clock ticks
# above) and its voluntary + involuntary context switches: each wake-up of a thread ends in one.
per_thread() {
    local t
    for t in /proc/"$1"/task/*; do
        awk -v tid="${t##*/}" -v ns="$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)" \
            '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { if (ns != "") print tid, ns, n }' \
            "$t/status" 2>/dev/null
    done
}
# A window's CPU milliseconds and switches: the growth of each thread alive at both ends, all of
# each thread that began within it; and how many threads ended within it, whose last counts go
# with them and are missing.
window_delta() {
    awk 'NR == FNR { ns[$1] = $2; sw[$1] = $3; next }
         ($1 in ns) { dns += $2 - ns[$1]; dsw += $3 - sw[$1]; seen[$1] = 1; next }
         { dns += $2; dsw += $3 }
         END { for (t in ns) if (!(t in seen)) gone++; printf "%.1f %d %d\n", dns / 1e6, dsw, gone }' "$1" "$2"
}
threads() { status_kb "$1" Threads; }

# Starts a copy of a program in a folder of its own; sets started_pid, started_window, map_ms.
launch() {
    local name=$1 dir
    dir=$(mktemp -d "$work/$name.XXXX")
    if [ "$name" = program ]; then
        cp "$build/bin/Tocalet" "$dir/"
        find "$build/bin" -maxdepth 1 \( -name '*.wav' -o -name '*.hlp' -o -name '*.qch' -o -name '*.so' \) \
            -exec cp {} "$dir/" \;
        set -- "$dir/Tocalet"
    else
        cp "$build/bench/$name" "$dir/"
        set -- "$dir/$name"
    fi
    # Into a file: the program inherits the descriptor and keeps it open.
    if ! (cd "$dir" && timeout 10 "$build_abs/bench/mapwatch" "$@" >"$dir/map.txt" \
        2>>"$work/$name.log"); then
        cat "$work/$name.log" >&2
        exit 1
    fi
    local line
    line=$(cat "$dir/map.txt")
    started_pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
    map_ms=$(sed -n 's/.*map_ms=\([0-9.]*\).*/\1/p' <<<"$line")
    paint_ms=$(sed -n 's/.*paint_ms=\([0-9.]*\).*/\1/p' <<<"$line")
    started_window=$(sed -n 's/.*window=\(0x[0-9a-f]*\).*/\1/p' <<<"$line")
    pids+=("$started_pid")
}

click_start() { xdotool mousemove --window "$1" 76 12 click 1; }

# median, minimum and maximum of the numbers on standard input
stats() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }
cell() { awk -v u="$2" '{ printf "%s%s (%s–%s)", $1, u, $2, $3 }' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "–" }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "–" && r <= t) ? "yes" : "**no**" }'; }

build_abs=$(cd "$build" && pwd)
hz=$(getconf CLK_TCK)
{
    echo "# Benchmark results"
    echo
    echo "Measured by \`bench/run.sh\` on $(date -u +%Y-%m-%d), build \`$build\`: $(nproc) CPUs${cpus:+ (pinned)}"
    echo "($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), Linux $(uname -r),"
    echo "Xvfb + openbox, no sound server. Cells read median (minimum–maximum)."
    echo
    cat <<'EOT'
How the figures are taken:

- Start-up: `bench/mapwatch` forks and starts the copy, then waits for X events, with no
  polling: the time runs from just before the fork to the first map event after which a window
  whose `_NET_WM_PID` is the child's is viewable, that is mapped inside openbox's frame.
  `xdotool search --sync` would search in a loop with a sleep between tries and add that sleep
  to every figure.
- First paint: after the map, `bench/mapwatch` reads one pixel of the window every 0.25 ms
  until it is no longer the black of the root below it, that is until the first frame drawn
  has reached the screen.
- Each start-up is of one program alone on the desktop, stopped again before the next starts,
  so that every start meets the same desktop: no other window's ticks or title changes for the
  X server and the window manager to answer meanwhile. The starts come in rounds of one start
  of each, the rounds taking the three in each of the six orders in turn.
- Memory: VmRSS and VmHWM from `/proc/PID/status`, 3 s after the start.
- CPU: utime + stime from `/proc/PID/stat` (the whole process, in clock ticks of 10 ms) and the
  threads' `schedstat` run times (nanoseconds), over a window that begins 1 s after a click on
  Start (client 76,12), so that the click's own events are over; a second click stops the
  count, and the stopped window begins 1 s later. Floor and program run side by side.
- Wake-ups while stopped: a thread that wakes, for a timer or anything else, ends in a context
  switch when it sleeps again, so the voluntary and involuntary switches of every thread
  (`/proc/PID/task/*/status`) count every wake-up without touching the process. strace
  (`--strace`) is not the default because attaching interrupts every thread once, itself a
  wake-up. A thread that ends within a window takes its counts with it; such threads are
  counted in a row of their own. The floors' timers never stop, so they have no stopped figures.
- `bench/floor` is the least Qt Widgets window of the program's size (a label set by a 500 ms
  timer); `bench/floor-strip` is the plain Qt Widgets way of showing what the strip shows while
  counting (a 24 px label set each second, a default-style `QProgressBar` of 0..120 set at every
  tick, the count in the title), with no tuning.

EOT
} >"$work/results.md"

if [ $do_startup -eq 1 ]; then
    # One start of each first, unmeasured, so that the first measured one finds the same caches.
    for name in floor floor-strip program; do
        launch "$name"
        sleep 1
        kill "$started_pid"
    done
    declare -A samples
    orders=("floor floor-strip program" "program floor floor-strip" "floor-strip program floor"
        "floor program floor-strip" "program floor-strip floor" "floor-strip floor program")
    for ((i = 1; i <= starts; i++)); do
        for name in ${orders[$(((i - 1) % 6))]}; do
            launch "$name"
            samples[$name.map]+="$map_ms "
            samples[$name.paint]+="$paint_ms "
            sleep 3
            samples[$name.rss]+="$(status_kb "$started_pid" VmRSS) "
            samples[$name.hwm]+="$(status_kb "$started_pid" VmHWM) "
            samples[$name.threads]+="$(threads "$started_pid") "
            kill "$started_pid"
            # Gone, window and all, before the next one starts.
            for _ in $(seq 100); do kill -0 "$started_pid" 2>/dev/null || break; sleep 0.05; done
            sleep 0.3
        done
    done
    echo "start-ups done" >&2
    for ((i = 1; i <= runs; i++)); do
        declare -A pid win
        for name in floor floor-strip program; do
            launch "$name"
            pid[$name]=$started_pid
            win[$name]=$started_window
            sleep 3
        done
        # All windows at once: the program counts while the floors tick as they always do.
        for phase in running stopped; do
            click_start "${win[program]}"
            sleep 1  # the click's own events and repaints are not part of the window
            declare -A c0
            for name in floor floor-strip program; do
                c0[$name]=$(cpu_ticks "${pid[$name]}")
                per_thread "${pid[$name]}" >"$work/$name.t0"
            done
            if [ "$phase" = stopped ] && [ $use_strace -eq 1 ]; then
                timeout "$window" strace -f -qq -p "${pid[program]}" \
                    -e trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,futex,nanosleep,clock_nanosleep \
                    -o "$work/strace.$i" 2>/dev/null || true
                samples[program.strace]+="$(grep -c . "$work/strace.$i" || true) "
            else
                sleep "$window"
            fi
            for name in floor floor-strip program; do
                c1=$(cpu_ticks "${pid[$name]}")
                per_thread "${pid[$name]}" >"$work/$name.t1"
                read -r dns dsw gone < <(window_delta "$work/$name.t0" "$work/$name.t1")
                samples[$name.$phase.cpu]+="$(awk -v a="${c0[$name]}" -v b="$c1" -v hz="$hz" 'BEGIN { printf "%.0f", (b - a) * 1000 / hz }') "
                samples[$name.$phase.ns]+="$dns "
                samples[$name.$phase.sw]+="$dsw "
                samples[$name.$phase.gone]+="$gone "
            done
        done
        for name in floor floor-strip program; do kill "${pid[$name]}" 2>/dev/null || true; done
        echo "run $i of $runs done" >&2
    done

    get() { tr ' ' '\n' <<<"${samples[$1]}" | grep . | stats; }
    median() { get "$1" | cut -d' ' -f1; }
    # The median of the per-run ratios of two programs' samples, taken side by side in one run.
    paired() {
        paste <(tr ' ' '\n' <<<"${samples[$1]}" | grep .) <(tr ' ' '\n' <<<"${samples[$2]}" | grep .) |
            awk '$2 > 0 { print $1 / $2 }' | stats | awk '{ printf "%.2f", $1 }'
    }
    {
        echo "## Start-up, memory and CPU against the floors"
        echo
        echo "$starts start-ups of each, one program at a time, in rounds of one of each; $runs CPU windows"
        echo "of $window s, all three counting side by side. A ratio is the median of the rounds' or the"
        echo "runs' own ratios (program ÷ floor in the same round or run); the target is against the"
        echo "floor named in its column."
        echo
        echo "| measure | floor | floor-strip | Tocalet | ÷ floor | ÷ floor-strip | target | met |"
        echo "|---|---:|---:|---:|---:|---:|---:|:---:|"
        for m in "map:start-up to the first mapped window: ms:floor:1.10" \
            "paint:start-up to the first painted frame: ms:floor:1.00" \
            "rss:VmRSS 3 s after start: kB:floor:1.10" "hwm:VmHWM 3 s after start: kB:floor:1.10" \
            "running.cpu:CPU time (utime + stime) over the running window: ms:floor-strip:1.0" \
            "running.ns:CPU time (schedstat) over the running window: ms:floor-strip:1.0" \
            "running.sw:context switches over the running window::floor-strip:1.0"; do
            IFS=: read -r key label unit against target <<<"$m"
            unit=${unit# }
            rf=$(paired "program.$key" "floor.$key")
            rs=$(paired "program.$key" "floor-strip.$key")
            r=$rf
            [ "$against" = floor-strip ] && r=$rs
            echo "| ${label# } | $(cell "$(get "floor.$key")" "${unit:+ $unit}") | $(cell "$(get "floor-strip.$key")" "${unit:+ $unit}") | $(cell "$(get "program.$key")" "${unit:+ $unit}") | $rf | $rs | ≤ $target× $against | $(verdict "$r" "$target") |"
        done
        echo "| threads 3 s after start | $(cell "$(get floor.threads)" "") | $(cell "$(get floor-strip.threads)" "") | $(cell "$(get program.threads)" "") | – | – | – | – |"
        p=$(get program.stopped.cpu)
        q=$(get program.stopped.ns)
        s=$(get program.stopped.sw)
        met=$(awk -v a="$(cut -d' ' -f3 <<<"$s")" 'BEGIN { print a == 0 ? "yes" : "**no**" }')
        echo "| CPU time (utime + stime) over the stopped window | (never stops) | (never stops) | $(cell "$p" " ms") | – | – | 0 | – |"
        echo "| CPU time (schedstat) over the stopped window | (never stops) | (never stops) | $(cell "$q" " ms") | – | – | 0 | – |"
        echo "| context switches over the stopped window | (never stops) | (never stops) | $(cell "$s" "") | – | – | 0 in every run | $met |"
        echo "| threads that ended in the stopped window | – | – | $(cell "$(get program.stopped.gone)" "") | – | – | – | – |"
        if [ $use_strace -eq 1 ]; then
            echo "| waiting system calls seen by strace over the stopped window | – | – | $(cell "$(get program.strace)" "") | – | – | – | – |"
        fi
        echo
    } >>"$work/results.md"
fi

if [ $do_tick -eq 1 ]; then
    tick_run() {
        (cd "$work" && "$build_abs/bench/tick_accuracy" "$tick" 2>>"$work/tick.log")
    }
    tick_row() {
        awk -v load="$1" '
            $1 == "ticks" { n = $2 }
            $1 == "lateness_ms" { lp50 = $3; lp99 = $5; lmax = $7 }
            $1 == "shown_lag_ms" { sp50 = $3; sp99 = $5; smax = $7 }
            $1 == "seconds" { sk = $3; on = $5; tw = $7; mo = $9 }
            END { printf "| %s | %d | %s / %s / %s | %s / %s / %s | %d | %d | %d | %d |\n",
                  load, n, lp50, lp99, lmax, sp50, sp99, smax, tw, on, mo, sk }' <<<"$2"
    }
    echo "tick accuracy, idle, $tick s" >&2
    idle=$(tick_run)
    echo "tick accuracy, all $(nproc) CPUs busy, $tick s" >&2
    stress-ng --cpu "$(nproc)" --timeout "$((${tick%.*} + 30))s" --quiet &
    stress=$!
    pids+=("$stress")
    sleep 2
    busy=$(tick_run)
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    {
        echo "## Tick accuracy"
        echo
        echo "The real main window with the real boot clock and tick timer (\`bench/tick_accuracy\`),"
        echo "counting for $tick s. Lateness: each tick against its due time, Start + n × 500 ms."
        echo "Shown late: from a second's true boundary to the tick that first shows it. A second"
        echo "should show on exactly two ticks; the first and the last second are not counted."
        echo
        echo "| load | ticks | lateness p50 / p99 / max (ms) | shown late p50 / p99 / max (ms) | seconds on 2 ticks | on 1 | on 3+ | skipped |"
        echo "|---|---:|---:|---:|---:|---:|---:|---:|"
        tick_row idle "$idle"
        tick_row "stress-ng --cpu $(nproc)" "$busy"
        p99=$(awk '$1 == "lateness_ms" { print $5 }' <<<"$idle")
        echo
        echo "Target p99 under 5 ms idle: $(awk -v p="$p99" 'BEGIN { print p < 5 ? "met" : "**not met**" }') ($p99 ms)."
        echo
    } >>"$work/results.md"
fi

if [ $do_settings -eq 1 ]; then
    echo "settings scale" >&2
    {
        echo "## The settings file at scale"
        echo
        echo "\`bench/settings_scale\`: sections of five keys each, medians of three runs. \"Start-up"
        echo "reads\" opens the file and makes the program's own twenty reads."
        echo
        "$build/bench/settings_scale"
        echo
    } >>"$work/results.md"
fi

if [ $do_network -eq 1 ] || [ $network_only -eq 1 ]; then
    token=benchbenchbenchbenchbe
    free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
    thread_ns() { # the run time of the process's thread of that name, in nanoseconds
        local t
        for t in /proc/"$1"/task/*; do
            [ "$(cat "$t/comm" 2>/dev/null)" = "$2" ] && cut -d' ' -f1 "$t/schedstat"
        done | awk '{ n += $1 } END { print n + 0 }'
    }
    declare -A net
    for ((i = 1; i <= runs; i++)); do
        # The counts in turn, starting from a different one in each run.
        set -- $viewer_counts
        for ((k = 0; k < (i - 1) % $#; k++)); do set -- "${@:2}" "$1"; done
        for n in "$@"; do
            port=$(free_port)
            (cd "$work" && exec "$build_abs/bench/tick_accuracy" "$((window + 8))" "$port" "$token" \
                >"$work/net-tick.$n.$i" 2>>"$work/tick.log") &
            tick_pid=$!
            pids+=("$tick_pid")
            sleep 2  # started, counting and listening
            viewers_pid=
            if [ "$n" -gt 0 ]; then
                "$build_abs/bench/viewers" "$n" "$port" "$token" "$window" \
                    >"$work/net-viewers.$n.$i" 2>>"$work/viewers.log" &
                viewers_pid=$!
                pids+=("$viewers_pid")
            fi
            sleep 3  # the viewers connected and their first states sent
            per_thread "$tick_pid" >"$work/net.t0"
            s0=$(thread_ns "$tick_pid" "network view")
            sleep "$window"
            per_thread "$tick_pid" >"$work/net.t1"
            s1=$(thread_ns "$tick_pid" "network view")
            read -r dns _ _ < <(window_delta "$work/net.t0" "$work/net.t1")
            net[$n.cpu]+="$(awk -v d="$dns" -v w="$window" 'BEGIN { printf "%.2f", d / w / 10 }') "
            net[$n.thread]+="$(awk -v a="$s0" -v b="$s1" -v w="$window" 'BEGIN { printf "%.2f", (b - a) / 1e6 / w / 10 }') "
            [ -n "$viewers_pid" ] && wait "$viewers_pid"
            wait "$tick_pid"
            net[$n.late]+="$(awk '$1 == "lateness_ms" { print $5 }' "$work/net-tick.$n.$i") "
            net[$n.latemax]+="$(awk '$1 == "lateness_ms" { print $7 }' "$work/net-tick.$n.$i") "
            if [ "$n" -gt 0 ]; then
                read -r _ _ _ conn _ msgs _ _ _ _ p99 _ dmax _ dropped <"$work/net-viewers.$n.$i"
                net[$n.delay]+="$p99 "
                net[$n.delaymax]+="$dmax "
                net[$n.msgs]+="$msgs "
                net[$n.conn]+="$conn "
                net[$n.dropped]+="$dropped "
            fi
            echo "network view, $n viewers, run $i of $runs done" >&2
        done
    done
    nget() { tr ' ' '\n' <<<"${net[$1]:-}" | grep . | stats; }
    first_count=${viewer_counts%% *}
    {
        echo "## The network view under WebSocket viewers"
        echo
        echo "Measured on $(date -u +%Y-%m-%d), build \`$build\`: $(nproc) CPUs${cpus:+ (pinned)}. $runs runs of"
        echo "each count, a window of $window s each, the counts in turn. The real main window counting"
        echo "(\`bench/tick_accuracy\`) with the network view on 127.0.0.1, and \`bench/viewers\` holding N"
        echo "WebSocket viewers on it. CPU: the window's schedstat run time of all the strip's threads, and"
        echo "of its \`network view\` thread alone, as a share of one CPU. Lateness: each tick against its"
        echo "due time over the whole run, the viewers' connecting included. Delay: from a state's \`sentAt\`"
        echo "(the strip's real-time clock when it made the state, whole ms) to its arrival at a viewer (the"
        echo "same clock of the same machine, read by the viewer): the first state each viewer gets at"
        echo "connecting is the latest one, made earlier, and is left out."
        echo
        echo "| viewers | CPU, all threads | CPU, network thread | ÷ none | tick lateness p99 (max) | delay p99 | delay max | states received | viewers dropped |"
        echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        base=$(nget "$first_count.cpu" | cut -d' ' -f1)
        for n in $viewer_counts; do
            c=$(nget "$n.cpu")
            echo -n "| $n | $(cell "$c" " %") | $(cell "$(nget "$n.thread")" " %") | $(ratio "$(cut -d' ' -f1 <<<"$c")" "$base") | $(cell "$(nget "$n.late")" " ms") ($(nget "$n.latemax" | cut -d' ' -f3) ms) |"
            if [ "$n" -gt 0 ]; then
                echo " $(cell "$(nget "$n.delay")" " ms") | $(nget "$n.delaymax" | cut -d' ' -f3) ms | $(nget "$n.msgs" | cut -d' ' -f1) | $(nget "$n.dropped" | cut -d' ' -f3) |"
            else
                echo " – | – | – | – |"
            fi
        done
        last=${viewer_counts##* }
        cr=$(ratio "$(nget "$last.cpu" | cut -d' ' -f1)" "$base")
        lmax=$(for n in $viewer_counts; do nget "$n.late" | cut -d' ' -f3; done | sort -g | tail -1)
        dmax=$(for n in $viewer_counts; do [ "$n" -gt 0 ] && nget "$n.delay" | cut -d' ' -f3; done | sort -g | tail -1)
        echo
        echo "Targets: CPU with $last viewers within 2× of $first_count: $(verdict "$cr" 2) (${cr}×); tick lateness p99 under"
        echo "5 ms in every run: $(awk -v p="$lmax" 'BEGIN { print p < 5 ? "yes" : "**no**" }') (worst $lmax ms); delay p99 under 50 ms in every run:"
        echo "$(awk -v p="${dmax:-0}" 'BEGIN { print p < 50 ? "yes" : "**no**" }') (worst ${dmax:-–} ms)."
        echo
    } >"$work/network.md"
    if [ $network_only -eq 1 ] && [ -f "$out" ]; then
        # The other tables as they were, this one in the place of the old one (or before the
        # text told by hand, or at the end).
        awk -v new="$work/network.md" '
            /^## / { skipping = ($0 == "## The network view under WebSocket viewers") }
            /^## What each change saved/ && !done { while ((getline l < new) > 0) print l; done = 1 }
            skipping && !done { while ((getline l < new) > 0) print l; done = 1 }
            !skipping { print }
            END { if (!done) while ((getline l < new) > 0) print l }' "$out" >"$work/results.md"
        cp "$work/results.md" "$out"
        cat "$work/network.md"
        exit 0
    fi
    cat "$work/network.md" >>"$work/results.md"
fi

# What the last changes saved is told by hand below the tables; a new run keeps that text.
if [ -f "$out" ] && grep -q '^## What each change saved' "$out"; then
    sed -n '/^## What each change saved/,$p' "$out" >>"$work/results.md"
fi
cp "$work/results.md" "$out"
cat "$out"
