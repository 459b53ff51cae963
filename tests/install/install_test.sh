#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs there: each finds the others
# beside itself (the Today item in lib/feedVolta), not in the build folder and never through PATH.
#   install_test.sh BUILD_FOLDER
set -euo pipefail
build="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for file in bin/feedVolta bin/feedVoltaCli bin/feedVoltaAutoUpd bin/feedVoltaNotify bin/feedVoltaTodayHost \
    share/applications/feedVolta.desktop share/applications/feedVoltaTodayHost.desktop \
    share/icons/hicolor/scalable/apps/feedVolta.svg share/feedVolta/channels.opml share/feedVolta/feedVolta.htm \
    lib/systemd/user/feedVoltaNotify.service share/metainfo/com.lumvaleworks.feedvolta.metainfo.xml \
    share/bash-completion/completions/feedVoltaCli share/man/man1/feedVolta.1.gz share/man/man1/feedVoltaCli.1.gz \
    share/man/man1/feedVoltaNotify.1.gz; do
    [[ -e "$prefix/$file" ]] || fail "$file is not installed"
done
plugin="$(find "$prefix/lib" -name libfeedVoltaToday.so -path '*/feedVolta/*')"
[[ -n "$plugin" ]] || fail "the Today item is not in the plug-in folder"
grep -q "^ExecStart=$prefix/bin/feedVoltaNotify run\$" "$prefix/lib/systemd/user/feedVoltaNotify.service" ||
    fail "the unit does not start the installed service"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/"*.desktop
fi

# Nothing of the build folder on the way: a PATH without it, a device root of its own.
export PATH=/usr/bin:/bin
export FEEDVOLTA_DEVICE_ROOT="$work/device"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
install_folder="$FEEDVOLTA_DEVICE_ROOT/Program Files/Lumvaleworks/feedVolta"

# The installed launcher starts the installed window, which schedules (writing its settings) and ends.
"$prefix/bin/feedVoltaAutoUpd" "Refresh Timer"
for _ in $(seq 100); do
    [[ -f "$install_folder/setting.conf" ]] && break
    sleep 0.1
done
[[ -f "$install_folder/setting.conf" ]] || fail "the launcher did not start the installed feedVolta"

# The installed Today host loads the installed item, which puts its endpoint on file.
"$prefix/bin/feedVoltaTodayHost" &
pids+=($!)
for _ in $(seq 100); do
    [[ -f "$install_folder/handle.conf" ]] && break
    sleep 0.1
done
[[ -f "$install_folder/handle.conf" ]] || fail "the Today host did not load the installed item"
# Ended by a signal, it unloads the item, which takes its endpoint away.
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" || true
[[ ! -f "$install_folder/handle.conf" ]] || fail "the Today host ended without unloading its item"
echo "installed programs found each other under $prefix"
