#!/usr/bin/env bash
# Installs what is missing, builds the Release programs in build/ and starts the feedVolta window on the
# user's device root ($FEEDVOLTA_DEVICE_ROOT, or ~/.local/share/feedVolta/device).
#
# Without a display (no $DISPLAY or $WAYLAND_DISPLAY) it says so and shows the program working anyway:
# the bundled sample feeds of tests/fixtures/feeds/ are served on 127.0.0.1, subscribed in a sample
# device root, the window starts under Xvfb, and a screenshot of it is written; its path is printed.
#
# With arguments, runs feedVoltaCli with them instead (scripts/run.sh list, scripts/run.sh parse FEED).
# FEEDVOLTA_PROFILE chooses the screen: vga (default), qvga, square, landscape.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/ensure-packages.sh
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target feedVoltaCli feedVolta

cli="$build/Cli/feedVoltaCli"
window="$build/Application/main/feedVolta"
if (($# > 0)); then
    exec "$cli" "$@"
fi
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$window"
fi

echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): showing feedVolta under Xvfb with the"
echo "sample feeds of tests/fixtures/feeds/ served on 127.0.0.1."
work="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The sample feeds on a free port of 127.0.0.1.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
(cd tests/fixtures/feeds && exec python3 -m http.server "$port" --bind 127.0.0.1) >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

# A sample device root subscribed to a few of them, each refreshed once as it is added.
export FEEDVOLTA_DEVICE_ROOT="$work/device"
for feed in rss-windows-1251 atom-1.0-utf-8 rdf-iso-8859-1 rss-iso-8859-2 rss-koi8-r; do
    if [[ -f "tests/fixtures/feeds/$feed.xml" ]]; then
        "$cli" add "http://127.0.0.1:$port/$feed.xml" --group "Samples" >/dev/null || true
    fi
done

# Xvfb on a free display, the size of the screen profile.
profile="${FEEDVOLTA_PROFILE:-vga}"
case "$profile" in
qvga) size=240x320 ;;
square) size=240x240 ;;
landscape) size=320x240 ;;
*) size=480x640 ;;
esac
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

"$window" &
pids+=($!)
sleep 4
shot="${TMPDIR:-/tmp}/feedVolta-$profile.png"
import -display "$DISPLAY" -window root "$shot"
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
echo "Screenshot of the window: $shot"
