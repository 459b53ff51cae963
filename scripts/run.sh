#!/usr/bin/env bash
# Installs what is missing, builds the Release programs in build/ and starts the feedVolta window on the
# user's device root ($FEEDVOLTA_DEVICE_ROOT, or ~/.local/share/feedVolta/device), with the notification
# service feedVoltaNotify in the background when none serves the root yet (it stays for the automatic
# refreshes; a systemd user unit does the same for an installation). `scripts/run.sh today` starts the
# Today strip instead of the window.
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
cmake --build "$build" -j 2 --target feedVoltaCli feedVolta feedVoltaAutoUpd feedVoltaNotify feedVoltaTodayHost \
    feedVoltaToday

cli="$build/Cli/feedVoltaCli"
window="$build/Application/main/feedVolta"
service="$build/Platform/notifyservice/feedVoltaNotify"
today="$build/Platform/todayhost/feedVoltaTodayHost"
if [[ "${1:-}" == today ]]; then
    window="$today"
    shift
fi
if (($# > 0)); then
    exec "$cli" "$@"
fi
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    # A second service for the same root refuses and ends at once.
    nohup "$service" run >/dev/null 2>&1 &
    exec "$window"
fi

echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): showing feedVolta under Xvfb with the"
echo "sample feeds of tests/fixtures/feeds/ served on 127.0.0.1."
source scripts/lib/local-processes.sh
work="$(mktemp -d)"

# The sample feeds on a free port of 127.0.0.1.
port="$(free_port)"
serve_folder "$port" tests/fixtures/feeds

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
start_xvfb "$size" "$work"

"$window" &
window_pid=$!
track_background "$window_pid"
sleep 4
shot="${TMPDIR:-/tmp}/feedVolta-$profile.png"
import -display "$DISPLAY" -window root "$shot"
kill -TERM "$window_pid"
wait "$window_pid" 2>/dev/null || true
echo "Screenshot of the window: $shot"
