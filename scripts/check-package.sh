#!/usr/bin/env bash
# Checks the feedVolta Debian package as its user and Debian's tools meet it: every file in its place,
# the dependencies found from the programs' libraries, lintian without an error, the AppStream metainfo,
# the desktop entries and the manual pages valid, and the packaged programs answering from an extracted
# copy.
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
if (($# != 1)); then
    echo "usage: scripts/check-package.sh PACKAGE.deb" >&2
    exit 2
fi
deb="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package: FAIL: $*" >&2
    exit 1
}

# The files a user gets.
dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/feedVolta /usr/bin/feedVoltaCli /usr/bin/feedVoltaAutoUpd /usr/bin/feedVoltaNotify \
    /usr/bin/feedVoltaTodayHost /usr/share/feedVolta/feedVolta.htm /usr/share/feedVolta/channels.opml \
    /usr/share/applications/feedVolta.desktop /usr/share/applications/feedVoltaTodayHost.desktop \
    /usr/share/icons/hicolor/scalable/apps/feedVolta.svg /usr/lib/systemd/user/feedVoltaNotify.service \
    /usr/share/metainfo/com.lumvaleworks.feedvolta.metainfo.xml \
    /usr/share/man/man1/feedVolta.1.gz /usr/share/man/man1/feedVoltaCli.1.gz \
    /usr/share/man/man1/feedVoltaNotify.1.gz /usr/share/man/man1/feedVoltaAutoUpd.1.gz \
    /usr/share/man/man1/feedVoltaTodayHost.1.gz /usr/share/bash-completion/completions/feedVoltaCli \
    /usr/share/doc/feedvolta/copyright /usr/share/doc/feedvolta/changelog.gz; do
    grep -qxF "$file" "$work/contents" || fail "$file is not in the package"
done
grep -qE '^/usr/lib/([^/]+/)?feedVolta/libfeedVoltaToday\.so$' "$work/contents" ||
    fail "the Today item is not in the package's plug-in folder"

# The control fields: the dependencies come from the libraries the programs link.
depends="$(dpkg-deb --field "$deb" Depends)"
# The names alone, one a line: "libc6 (>= 2.34), libcurl4 (>= 7.83.0)" gives libc6 and libcurl4.
sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends" >"$work/depends"
for library in libc6 libstdc++6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6svg6 libcurl4 libsqlite3-0 \
    libsodium23; do
    grep -qxF "$library" "$work/depends" || fail "Depends lacks $library: $depends"
done
version="$(dpkg-deb --field "$deb" Version)"
echo "package: $(basename "$deb"), version $version, $(wc -l <"$work/contents") entries"
echo "package: Depends: $depends"

# Debian's checker: every tag is shown, an error fails the check.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || fail "lintian found errors"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
grep -qx "ExecStart=/usr/bin/feedVoltaNotify run" "$root/usr/lib/systemd/user/feedVoltaNotify.service" ||
    fail "the systemd unit does not start /usr/bin/feedVoltaNotify"
# The metainfo, and the desktop entry it names as launchable, as software centres read the tree.
appstreamcli validate-tree --no-net --explain "$root" || fail "the AppStream metainfo is not valid"
desktop-file-validate "$root/usr/share/applications/"*.desktop || fail "a desktop entry is not valid"
for page in "$root/usr/share/man/man1/"*.1.gz; do
    # groff's warnings (a bad macro, a line that cannot be set) are on stderr.
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)"
    [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
done
bash -n "$root/usr/share/bash-completion/completions/feedVoltaCli" || fail "the bash completion does not parse"

# The packaged programs, run from the extracted copy with the system's libraries: each tells its
# version, which is the package's, and its usage, and ends at once (a window that opened instead is ended).
export QT_QPA_PLATFORM=offscreen FEEDVOLTA_DEVICE_ROOT="$work/device" XDG_RUNTIME_DIR="$work"
for program in feedVolta feedVoltaCli feedVoltaAutoUpd feedVoltaNotify feedVoltaTodayHost; do
    answer="$(timeout 30 "$root/usr/bin/$program" --version)" || fail "$program --version failed"
    [[ "$answer" == "$program $version" ]] || fail "$program --version says '$answer', the package is $version"
    timeout 30 "$root/usr/bin/$program" --help >"$work/usage" || fail "$program --help failed"
    grep -q "$program" "$work/usage" || fail "$program --help does not show its usage"
done
[[ ! -e "$FEEDVOLTA_DEVICE_ROOT" ]] || fail "--version or --help touched the device root"
echo "package: $(basename "$deb"): ok"
