#!/usr/bin/env bash
# The window benchmark: start-up of feedVolta to its first shown window, and the memory of the idle
# window, on a catalogue of 1,000 channels holding 10 items each (10,000 items). The channels are
# generated, served on 127.0.0.1 and refreshed once by feedVoltaCli; the window then starts under Xvfb
# (vga profile) several times. "Shown" is when the window is mapped and viewable (xdotool --onlyvisible),
# right after which Qt paints it; the memory is the resident set 3 seconds later. Prints the median of
# each. Run by hand.
#   bench/run_window_bench.sh [--runs N] [--channels N] [--items N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

runs=5
channels=1000
items=10
source bench/count-options.sh
source scripts/lib/local-processes.sh
parse_count_options "$@"

scripts/ensure-packages.sh
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target feedVoltaCli feedVolta
cli="$(realpath "$build/Cli/feedVoltaCli")"
window="$(realpath "$build/Application/main/feedVolta")"

work="$(mktemp -d "${TMPDIR:-/tmp}/feedvolta-window-bench.XXXXXX")"
port="$(free_port)"
python3 bench/make_refresh_feeds.py "$work/site" --base "http://127.0.0.1:$port" --channels "$channels" --items "$items"
serve_folder "$port" "$work/site"

export FEEDVOLTA_DEVICE_ROOT="$work/device"
"$cli" import "$work/site/feeds.opml" >/dev/null
refresh_start=$(date +%s.%N)
"$cli" refresh 2>/dev/null || true
echo "catalogue: $("$cli" list | wc -l) channels, refreshed once in $(awk "BEGIN {print $(date +%s.%N) - $refresh_start}") s"

start_xvfb 480x640 "$work"
export FEEDVOLTA_PROFILE=vga

starts=()
memories=()
for run in $(seq "$runs"); do
    begin=$(date +%s%N)
    "$window" &
    pid=$!
    xdotool search --sync --onlyvisible --name '^feedVolta$' >/dev/null
    end=$(date +%s%N)
    sleep 3
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" || true
    starts+=($(((end - begin) / 1000000)))
    memories+=("$rss")
    echo "run $run: shown after ${starts[-1]} ms, idle resident set $((rss / 1024)) MB"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
echo "feedVolta, $channels channels of $items items: start-up $(median "${starts[@]}") ms, idle memory $(($(median "${memories[@]}") / 1024)) MB (medians of $runs runs)"
