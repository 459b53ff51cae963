#!/usr/bin/env bash
# feedVoltaCli's manual page describes every command the program's usage shows and every setting it
# has, rendered by man as a reader sees it.
#   manual_page_test.sh FEEDVOLTACLI MANUAL_PAGE
set -euo pipefail
program="$1"
page="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# groff may set a hyphen as U+2010 or a minus as U+2212; the program's words have ASCII hyphens.
LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>"$work/warnings" | col -b |
    sed -e 's/\xe2\x80\x90/-/g' -e 's/\xe2\x88\x92/-/g' >"$work/page"
[[ ! -s "$work/warnings" ]] && [[ -s "$work/page" ]] || fail "man reports: $(cat "$work/warnings")"
# The commands are the entries of the COMMANDS section, each at the start of its line.
sed -n '/^COMMANDS/,/^[A-Z]/p' "$work/page" | sed -nE 's/^       ([a-z][a-z-]*).*/\1/p' | sort -u >"$work/documented"

commands="$("$program" --help | sed -nE 's/^  ([a-z][a-z-]*),?( .*)?$/\1/p' | sort -u)"
[[ -n "$commands" ]] || fail "feedVoltaCli --help lists no command"
for command in $commands; do
    grep -qxF "$command" "$work/documented" || fail "the command '$command' is not in the manual page"
done
for command in $(cat "$work/documented"); do
    grep -qxF "$command" <<<"$commands" || fail "the manual page describes '$command', which the program lacks"
done

keys="$(FEEDVOLTA_DEVICE_ROOT="$work/device" "$program" settings | cut -d' ' -f1)"
for key in $keys proxy_password; do
    grep -qw -- "$key" "$work/page" || fail "the setting '$key' is not in the manual page"
done

if ((failures > 0)); then
    exit 1
fi
echo "manual page: $(wc -l <"$work/documented") commands and every setting described"
