#!/usr/bin/env bash
# The refresh benchmark: 200 channels of 100 items each, served by an nginx of its own on 127.0.0.1, are
# refreshed by `feedVoltaCli refresh` on a fresh catalogue and by `newsboat -x reload` on a fresh cache,
# taking turns, first with "Load images while refreshing" off on feeds without pictures, then with it on
# on feeds whose every item shows one picture of a few KB (newsboat fetches no pictures; it reads the same
# feeds). Prints the median wall time and peak memory of each program. Then the latency case: the same
# channels from a server of the bench's own (latency_server.py) that answers every request after 100 ms,
# each channel on a host of its own, as far sites do: a fresh catalogue, then a second refresh with
# nothing changed, by `feedVoltaCli refresh` and by `newsboat -x reload` with reload-threads 1 and 8,
# median of 3. Ends with one table of every case side by side: medians with their range and the load
# average of the machine while they were taken. With --with-index, the case without pictures is also run
# on catalogues whose search index exists (made by a search before the refresh, as after a user's first
# search), taking turns with the others, and what keeping the index in step adds is printed. Run by hand;
# it takes a few minutes.
#   bench/run_refresh_bench.sh [--runs N] [--channels N] [--items N] [--latency-only] [--with-index]
# FEEDVOLTA_BUILD_DIR chooses the build folder (build/ by default; a Release build is made there).
# FEEDVOLTA_BASELINE_CLI names another feedVoltaCli (an older build) that runs in turn with ours on the
# same catalogues, so that before and after are measured in the same conditions; its figures get a column
# of their own.
# Everything else (nginx's prefix, the site, the catalogues, newsboat's files) lives in a temporary
# folder that is removed at the end.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

runs=5
channels=200
items=100
latency_runs=3
latency_only=0
with_index=0
source bench/count-options.sh
source scripts/lib/local-processes.sh
count_options=()
for argument in "$@"; do
    if [[ "$argument" == --latency-only ]]; then
        latency_only=1
    elif [[ "$argument" == --with-index ]]; then
        with_index=1
    else
        count_options+=("$argument")
    fi
done
parse_count_options "${count_options[@]}"

scripts/ensure-packages.sh
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target feedVoltaCli
cli="$(realpath "$build/Cli/feedVoltaCli")"
baseline="${FEEDVOLTA_BASELINE_CLI:-}"
if [[ -n "$baseline" ]]; then
    baseline="$(realpath "$baseline")"
    [[ -x "$baseline" ]] || { echo "error: FEEDVOLTA_BASELINE_CLI is no program: $baseline" >&2; exit 2; }
fi

# nginx's worker may run as another user than its master: the served files must be readable by all.
umask 022
work="$(mktemp -d "${TMPDIR:-/tmp}/feedvolta-refresh-bench.XXXXXX")"
chmod 755 "$work"
nginx_pid_file="$work/nginx/nginx.pid"
stop_nginx() {
    if [[ -s "$nginx_pid_file" ]]; then
        local pid
        pid="$(cat "$nginx_pid_file")"
        kill -QUIT "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
}
latency_pid=""
trap 'stop_nginx; [[ -n "$latency_pid" ]] && kill "$latency_pid" 2>/dev/null; rm -rf "$work"' EXIT

# nginx with its prefix, configuration, logs and temporary files in the work folder, nothing written
# elsewhere. A port taken between choosing and binding it is chosen again.
mkdir -p "$work/nginx" "$work/site"
port=""
for _ in 1 2 3 4 5; do
    candidate="$(free_port)"
    cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 1;
pid nginx.pid;
error_log error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    types { application/rss+xml xml; image/jpeg jpg; image/x-icon ico; }
    default_type application/octet-stream;
    sendfile on;
    keepalive_requests 1000000;
    client_body_temp_path tmp;
    proxy_temp_path tmp;
    fastcgi_temp_path tmp;
    uwsgi_temp_path tmp;
    scgi_temp_path tmp;
    server {
        listen 127.0.0.1:$candidate;
        root $work/site;
    }
}
EOF
    # The listening socket is bound before nginx goes to the background: once this returns, it serves.
    if nginx -p "$work/nginx" -c nginx.conf -e error.log 2>>"$work/nginx/start.log"; then
        port="$candidate"
        break
    fi
done
if [[ -z "$port" ]]; then
    echo "error: nginx did not start:" >&2
    cat "$work/nginx/start.log" "$work/nginx/error.log" >&2 2>/dev/null || true
    exit 1
fi
base="http://127.0.0.1:$port"
echo "nginx serves $base from $work/site"
python3 bench/make_refresh_feeds.py "$work/site" --base "$base" --channels "$channels" --items "$items"

# measure FILE COMMAND...: runs COMMAND with its output in $work/last.log and appends its wall time in
# milliseconds, its peak resident memory in KB and the one-minute load average at its end to FILE. A
# failing command ends the benchmark.
measure() {
    local figures="$1"
    shift
    local start end
    start="$(date +%s%N)"
    if ! /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >"$work/last.log" 2>&1; then
        echo "error: failed: $*" >&2
        tail -n 20 "$work/last.log" >&2
        exit 1
    fi
    end="$(date +%s%N)"
    echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/time.txt") $(cut -d ' ' -f 1 /proc/loadavg)" >>"$figures"
}

# check WHAT EXPECTED ACTUAL: the refresh stored what the site holds.
check() {
    if [[ "$2" != "$3" ]]; then
        echo "error: $1: expected $2, found $3" >&2
        exit 1
    fi
}

# Our programs: this build, and the baseline when one is given; "indexed" is this build on a catalogue
# with a search index. program_path NAME: its feedVoltaCli.
ours=(ours)
[[ -n "$baseline" ]] && ours+=(before)
program_path() { if [[ "$1" == before ]]; then echo "$baseline"; else echo "$cli"; fi; }

# run_ours PROGRAM FEEDS LOAD_IMAGES: one refresh of the channels of $work/site/FEEDS.opml in a fresh
# catalogue.
run_ours() {
    local program="$1" feeds="$2" load_images="$3"
    local program_cli root="$work/root"
    program_cli="$(program_path "$program")"
    rm -rf "$root"
    "$cli" import "$work/site/$feeds.opml" --root "$root" >/dev/null
    "$cli" set load_images "$load_images" --root "$root" >/dev/null
    if [[ "$program" == indexed ]]; then
        "$cli" search anything --root "$root" >/dev/null
        check "search index made" 1 "$(find "$root" -name search.db | wc -l)"
    fi
    measure "$work/figures-$program-$feeds" "$program_cli" refresh --root "$root"
    local folders="$root/Program Files/Lumvaleworks/feedVolta/Channels"
    check "channels refreshed" "$channels" "$(find "$folders" -name items_info.dt | wc -l)"
    check "favicons stored" "$channels" "$(find "$folders" -name favicon.ico | wc -l)"
    check "items of channel 0" "$items" "$("$cli" items 0 --json --root "$root" | wc -l)"
    check "pictures stored" "$((load_images * channels * items))" "$(find "$folders" -name '*.jpg' | wc -l)"
    rm -rf "$root"
}

# run_newsboat FEEDS: one reload of the same channels into a fresh cache, with newsboat's defaults (one
# reload thread; more threads make it slower here). HOME points into the work folder so that nothing of
# newsboat's is left in the real one.
run_newsboat() {
    local feeds="$1"
    local folder="$work/newsboat"
    rm -rf "$folder"
    mkdir -p "$folder/home"
    cp "$work/site/${feeds/feeds/urls}" "$folder/urls"
    : >"$folder/config"
    measure "$work/figures-newsboat-$feeds" env HOME="$folder/home" \
        newsboat -x reload -u "$folder/urls" -c "$folder/cache.db" -C "$folder/config"
    check "items in newsboat's cache" "$((channels * items))" \
        "$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from rss_item").fetchone()[0])' "$folder/cache.db")"
    rm -rf "$folder"
}

# median FILE COLUMN: the median of a column of figures (the mean of the middle two for an even count).
median() {
    cut -d ' ' -f "$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

phases=("feeds 0" "feeds-pics 1")
((latency_only)) && phases=()
for phase in "${phases[@]}"; do
    read -r feeds load_images <<<"$phase"
    for run in $(seq "$runs"); do
        echo "pictures $([[ $load_images == 1 ]] && echo on || echo off), run $run of $runs"
        for program in "${ours[@]}"; do
            run_ours "$program" "$feeds" "$load_images"
        done
        ((with_index && !load_images)) && run_ours indexed "$feeds" "$load_images"
        run_newsboat "$feeds"
    done
done

# seconds FILE, megabytes FILE: the medians of a program's figures.
seconds() { median "$1" 1 | awk '{ print $1 / 1000 }'; }
megabytes() { median "$1" 2 | awk '{ print $1 / 1024 }'; }
# range FILE COLUMN SCALE: the lowest and highest figure of a column, divided by SCALE, as "min-max".
range() {
    cut -d ' ' -f "$2" "$1" | sort -n | awk -v scale="$3" 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low / scale, high / scale }'
}
# load_range FILE: the lowest and highest load average seen at the end of the runs.
load_range() { range "$1" 3 1; }

# The latency case: every channel on a loopback address of its own (127.1.X.Y), all answering after
# 100 ms.
python3 bench/latency_server.py "$work/site" --hosts "$channels" --delay 0.1 >"$work/latency.port" &
latency_pid=$!
for _ in $(seq 600); do
    [[ -s "$work/latency.port" ]] && break
    sleep 0.1
done
latency_port="$(cat "$work/latency.port")"
if [[ -z "$latency_port" ]]; then
    echo "error: the latency server did not start" >&2
    exit 1
fi
python3 - "$work/site" "$channels" "$latency_port" <<'PYTHON'
import sys
from pathlib import Path
site, channels, port = Path(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
urls = [f"http://127.1.{n // 250}.{1 + n % 250}:{port}/feeds/{n}.xml" for n in range(channels)]
outlines = "".join(f'<outline type="rss" text="Bench {n}" xmlUrl="{u}"/>\n' for n, u in enumerate(urls))
(site / "latency.opml").write_text('<?xml version="1.0" encoding="UTF-8"?>\n<opml version="1.0">\n'
                                   f"<head><title>Latency</title></head>\n<body>\n{outlines}</body>\n</opml>\n")
(site / "urls-latency").write_text("".join(u + "\n" for u in urls))
PYTHON

# latency_ours PROGRAM: a fresh catalogue refreshed, then refreshed again with nothing changed.
latency_ours() {
    local program="$1"
    local program_cli root="$work/root"
    program_cli="$(program_path "$program")"
    rm -rf "$root"
    "$cli" import "$work/site/latency.opml" --root "$root" >/dev/null
    "$cli" set load_images 0 --root "$root" >/dev/null
    measure "$work/latency-$program-fresh" "$program_cli" refresh --root "$root"
    local folders="$root/Program Files/Lumvaleworks/feedVolta/Channels"
    check "channels refreshed at latency" "$channels" "$(find "$folders" -name items_info.dt | wc -l)"
    check "favicons stored at latency" "$channels" "$(find "$folders" -name favicon.ico | wc -l)"
    measure "$work/latency-$program-again" "$program_cli" refresh --force --root "$root"
    check "items of channel 0 at latency" "$items" "$("$cli" items 0 --json --root "$root" | wc -l)"
    rm -rf "$root"
}

# latency_newsboat THREADS: a fresh cache reloaded, then reloaded again with nothing changed.
latency_newsboat() {
    local threads="$1" folder="$work/newsboat"
    rm -rf "$folder"
    mkdir -p "$folder/home"
    cp "$work/site/urls-latency" "$folder/urls"
    echo "reload-threads $threads" >"$folder/config"
    local again
    for again in fresh again; do
        measure "$work/latency-newsboat-$threads-$again" env HOME="$folder/home" \
            newsboat -x reload -u "$folder/urls" -c "$folder/cache.db" -C "$folder/config"
    done
    check "items in newsboat's cache at latency" "$((channels * items))" \
        "$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from rss_item").fetchone()[0])' "$folder/cache.db")"
    rm -rf "$folder"
}

for run in $(seq "$latency_runs"); do
    echo "latency 100 ms, run $run of $latency_runs"
    for program in "${ours[@]}"; do
        latency_ours "$program"
    done
    latency_newsboat 1
    latency_newsboat 8
done

# The faster newsboat of a latency case (its reload threads: 1 or 8).
faster_newsboat() {
    local case="$1" one eight
    one="$(median "$work/latency-newsboat-1-$case" 1)"
    eight="$(median "$work/latency-newsboat-8-$case" 1)"
    if awk -v a="$one" -v b="$eight" 'BEGIN { exit !(a < b) }'; then echo 1; else echo 8; fi
}

# row WORK OURS_FILE PEER_FILE PEER_LABEL AIM [memory]: one line of the table: our median time (with its
# range and the load average while it was taken), the baseline's when there is one, the peer's, and how
# many times faster we are; with "memory", the peak memories and their ratio follow on a second line.
row() {
    local work_name="$1" ours_file="$2" peer_file="$3" peer_label="$4" aim="$5" memory="${6:-}"
    local before_file="${ours_file/-ours-/-before-}"
    local ours_s peer_s before="-"
    ours_s="$(seconds "$ours_file")"
    peer_s="$(seconds "$peer_file")"
    [[ -n "$baseline" ]] && before="$(printf '%.2f s (%s)' "$(seconds "$before_file")" "$(range "$before_file" 1 1000)")"
    printf '%-40s | %6.2f s (%s) load %-9s | %-22s | %-26s %6.2f s (%s) | %5.1fx | %s\n' \
        "$work_name" "$ours_s" "$(range "$ours_file" 1 1000)" "$(load_range "$ours_file")" "$before" \
        "$peer_label" "$peer_s" "$(range "$peer_file" 1 1000)" \
        "$(awk -v a="$peer_s" -v b="$ours_s" 'BEGIN { print a / b }')" "$aim"
    if [[ -n "$memory" ]]; then
        local ours_mb peer_mb before_mb="-"
        ours_mb="$(megabytes "$ours_file")"
        peer_mb="$(megabytes "$peer_file")"
        [[ -n "$baseline" ]] && before_mb="$(printf '%.1f MB' "$(megabytes "$before_file")")"
        printf '%-40s | %6.1f MB peak %19s | %-22s | %-26s %6.1f MB %13s | %5.2fx | at most 0.4x memory\n' \
            "  memory" "$ours_mb" "" "$before_mb" "" "$peer_mb" "" \
            "$(awk -v a="$ours_mb" -v b="$peer_mb" 'BEGIN { print a / b }')"
    fi
}

echo
echo "$channels channels x $items items. Times: median (min-max) of $runs runs on nginx, $latency_runs at"
echo "100 ms latency (each channel on a host of its own); load: the 1-minute load average at the end of"
echo "our runs (lowest-highest); x: how many times faster than the peer (memory: ours / the peer's)."
printf '%-40s | %-44s | %-22s | %-45s | %6s | %s\n' "work" "feedVoltaCli refresh" \
    "before (baseline)" "peer" "ratio" "aim"
if ((!latency_only)); then
    row "nginx on 127.0.0.1, fresh" "$work/figures-ours-feeds" "$work/figures-newsboat-feeds" \
        "newsboat -x reload" "at least 10x" memory
    row "nginx on 127.0.0.1, fresh, with pictures" "$work/figures-ours-feeds-pics" \
        "$work/figures-newsboat-feeds-pics" "newsboat (no pictures)" "-" memory
fi
for case in fresh again; do
    threads="$(faster_newsboat "$case")"
    row "100 ms latency, $([[ $case == fresh ]] && echo fresh || echo 'again, all 304')" \
        "$work/latency-ours-$case" "$work/latency-newsboat-$threads-$case" \
        "newsboat, $threads thread$([[ $threads == 8 ]] && echo s)" \
        "$([[ $case == fresh ]] && echo 'at least 5x' || echo 'at least 10x')"
done
if ((with_index && !latency_only)); then
    without="$(seconds "$work/figures-ours-feeds")"
    with="$(seconds "$work/figures-indexed-feeds")"
    printf '%-40s | %6.2f s (%s) load %-9s | without the index %.2f s: %+.1f%% (aim: under +10%%)\n' \
        "nginx, fresh, search index present" "$with" "$(range "$work/figures-indexed-feeds" 1 1000)" \
        "$(load_range "$work/figures-indexed-feeds")" "$without" \
        "$(awk -v a="$with" -v b="$without" 'BEGIN { print (a / b - 1) * 100 }')"
fi
echo
echo "Every newsboat at 100 ms latency (fresh, again): 1 thread $(seconds "$work/latency-newsboat-1-fresh") s," \
    "$(seconds "$work/latency-newsboat-1-again") s; 8 threads $(seconds "$work/latency-newsboat-8-fresh") s," \
    "$(seconds "$work/latency-newsboat-8-again") s"
