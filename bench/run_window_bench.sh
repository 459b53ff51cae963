#!/usr/bin/env bash
# The window benchmark: feedVolta beside RSS Guard and Liferea on the same generated channels, served on
# 127.0.0.1, each window under Xvfb, the programs taking turns round by round (bench/window_bench.py says
# how each figure is taken):
#   refresh  CHANNELS channels of ITEMS items into a fresh profile, until every item is stored (counted in
#            each program's store), and the longest freeze of the window meanwhile;
#   start    the downloaded profile started again: time until the window shows, RSS and PSS of the whole
#            process tree (session-bus helpers included) 3 s later;
#   big      choosing a channel of BIG items: time until the window answers again, feedVolta in both
#            layout modes, RSS Guard opening the same feed.
# Prints every run with the load average, then median (min-max). It builds nothing: it runs the build in
# FEEDVOLTA_BUILD_DIR (build/ by default) and says how to make it when it is missing. Run by hand.
# With --ours-only, feedVolta runs alone (a quick check of its own figures; the peers are not started).
#   bench/run_window_bench.sh [--runs N] [--channels N] [--items N] [--big N] [--ours-only]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

runs=5
channels=1000
items=10
big=10000
ours_only=()
source bench/count-options.sh
source scripts/lib/local-processes.sh
count_options=()
while (($# > 0)); do
    if [[ "$1" == --big ]]; then
        if [[ $# -lt 2 || ! "$2" =~ ^[1-9][0-9]*$ ]]; then
            echo "error: --big needs a positive number" >&2
            exit 2
        fi
        big="$2"
        shift 2
    elif [[ "$1" == --ours-only ]]; then
        ours_only=(--ours-only)
        shift
    else
        count_options+=("$1")
        shift
    fi
done
parse_count_options "${count_options[@]}"

build="${FEEDVOLTA_BUILD_DIR:-build}"
cli="$build/Cli/feedVoltaCli"
window="$build/Application/main/feedVolta"
if [[ ! -x "$cli" || ! -x "$window" ]]; then
    echo "error: no feedVolta build in $build/; make one with" >&2
    echo "  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build $build -j 2 --target feedVoltaCli feedVolta" >&2
    exit 1
fi
scripts/ensure-packages.sh
((${#ours_only[@]})) || scripts/ensure-packages.sh bench/other-readers-packages.txt

work="$(mktemp -d "${TMPDIR:-/tmp}/feedvolta-window-bench.XXXXXX")"
port="$(free_port)"
python3 bench/make_refresh_feeds.py "$work/site" --base "http://127.0.0.1:$port" --channels "$channels" --items "$items"
python3 bench/make_refresh_feeds.py "$work/site/big" --base "http://127.0.0.1:$port/big" --channels 1 --items "$big"
serve_folder "$port" "$work/site"
start_xvfb 480x640 "$work"

python3 bench/window_bench.py --work "$work" --site "http://127.0.0.1:$port" --window "$(realpath "$window")" \
    --cli "$(realpath "$cli")" --runs "$runs" --channels "$channels" --items "$items" --big-items "$big" "${ours_only[@]}"
