#!/usr/bin/env bash
# Installs what is missing, builds the Release programs in build/, and shows feedVolta reading feeds:
# every sample feed of tests/fixtures/feeds/ is read into a channel folder of its own and the channel's
# item list is printed as JSON Lines. With arguments, runs feedVoltaCli with them instead
# (scripts/run.sh parse my-feed.xml --title).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/ensure-packages.sh
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target feedVoltaCli

cli="$build/Cli/feedVoltaCli"
if (($# > 0)); then
    exec "$cli" "$@"
fi

channels="$(mktemp -d)"
trap 'rm -rf "$channels"' EXIT

shopt -s nullglob
feeds=(tests/fixtures/feeds/*.xml)
if ((${#feeds[@]} == 0)); then
    echo "no sample feeds in tests/fixtures/feeds/" >&2
    exit 1
fi
echo "Each sample feed read into a channel folder of its own: $cli parse FEED --folder DIR --title"
for feed in "${feeds[@]}"; do
    name="$(basename "$feed" .xml)"
    echo
    echo "== $feed"
    status=0
    "$cli" parse "$feed" --folder "$channels/$name" --title || status=$?
    case $status in
    0) ;;
    1) echo "(exit status 1: no reader accepted the document)" ;;
    *) echo "(exit status $status)" ;;
    esac
done
