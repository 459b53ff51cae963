#!/usr/bin/env bash
# The window benchmark: start-up of feedVolta to its first shown window, and the memory of the idle
# window, on a catalogue of 1,000 channels holding 10 items each (10,000 items), beside RSS Guard and
# Liferea holding the same channels and items. The channels are generated and served on 127.0.0.1;
# feedVoltaCli imports and refreshes them once, the other two download them in profiles of their own.
# Each window then starts under Xvfb several times. "Shown" is when the program's window is mapped and
# viewable (xdotool --onlyvisible); the memory is the proportional set size (PSS) of the program and
# every process it started (the web views of the other two), 3 seconds later. Prints the median of each.
# Run by hand.
#   bench/run_window_bench.sh [--runs N] [--channels N] [--items N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

runs=5
channels=1000
items=10
source bench/count-options.sh
source scripts/lib/local-processes.sh
source bench/other-readers.sh
parse_count_options "$@"

scripts/ensure-packages.sh
scripts/ensure-packages.sh bench/other-readers-packages.txt
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target feedVoltaCli feedVolta
cli="$(realpath "$build/Cli/feedVoltaCli")"
window="$(realpath "$build/Application/main/feedVolta")"

work="$(mktemp -d "${TMPDIR:-/tmp}/feedvolta-window-bench.XXXXXX")"
port="$(free_port)"
python3 bench/make_refresh_feeds.py "$work/site" --base "http://127.0.0.1:$port" --channels "$channels" --items "$items"
serve_folder "$port" "$work/site"
start_xvfb 480x640 "$work"

export FEEDVOLTA_DEVICE_ROOT="$work/device"
"$cli" import "$work/site/feeds.opml" >/dev/null
"$cli" refresh 2>/dev/null || true
echo "feedVolta: $("$cli" list | wc -l) channels refreshed"
prepare_rssguard "$work" "http://127.0.0.1:$port" "$channels" "$items"
echo "RSS Guard: $channels channels, every item downloaded"
prepare_liferea "$work" "$work/site/feeds.opml" "$channels" "$items"
echo "Liferea: $channels channels, every item downloaded"

# tree_pss_kb PID: the proportional set size of the process and all its descendants, in KB.
tree_pss_kb() {
    local total=0 pid child
    local pending=("$1")
    while ((${#pending[@]} > 0)); do
        pid="${pending[-1]}"
        unset 'pending[-1]'
        total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
        for child in $(ps -o pid= --ppid "$pid"); do
            pending+=("$child")
        done
    done
    echo "$total"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# measure_starts NAME TITLE COMMAND...: starts the program $runs times; prints each run and the medians
# and leaves them in $start_ms and $memory_mb.
measure_starts() {
    local name="$1" title="$2" starts=() memories=() begin end pid pss
    shift 2
    for run in $(seq "$runs"); do
        begin=$(date +%s%N)
        "$@" >/dev/null 2>&1 &
        pid=$!
        # xdotool's --sync looks again only every half second, a step as long as a start: asking every
        # 10 ms sees the window soon after it shows and leaves the program the machine's cores meanwhile.
        until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
            if ! kill -0 "$pid" 2>/dev/null; then
                echo "$name ended before its window showed" >&2
                wait "$pid" || true
                return 1
            fi
            sleep 0.01
        done
        end=$(date +%s%N)
        sleep 3
        pss=$(tree_pss_kb "$pid")
        stop_reader "$pid"
        starts+=($(((end - begin) / 1000000)))
        memories+=("$pss")
        echo "$name run $run: shown after ${starts[-1]} ms, idle memory $((pss / 1024)) MB"
    done
    start_ms=$(median "${starts[@]}")
    memory_mb=$(($(median "${memories[@]}") / 1024))
}

export FEEDVOLTA_PROFILE=vga
declare -A figures
measure_starts feedVolta '^feedVolta$' "$window"
figures[feedVolta]="$start_ms $memory_mb"
measure_starts "RSS Guard" '^RSS Guard' "${rssguard_command[@]}"
figures["RSS Guard"]="$start_ms $memory_mb"
measure_starts Liferea 'Liferea' "${liferea_command[@]}"
figures[Liferea]="$start_ms $memory_mb"

echo
echo "$channels channels of $items items, medians of $runs starts:"
printf '%-10s %15s %17s\n' program "start-up (ms)" "idle memory (MB)"
for name in feedVolta "RSS Guard" Liferea; do
    read -r ms mb <<<"${figures[$name]}"
    printf '%-10s %15s %17s\n' "$name" "$ms" "$mb"
done
