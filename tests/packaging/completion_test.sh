#!/usr/bin/env bash
# The bash completion of feedVoltaCli, completing the built program's command lines as bash would.
#   completion_test.sh FEEDVOLTACLI COMPLETION_FILE
set -euo pipefail
program="$(realpath "$1")"
completion="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The program is found on the PATH, as an installed one is.
mkdir "$work/bin"
ln -s "$program" "$work/bin/feedVoltaCli"
PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$completion"

# Prints the completions of a command line whose last word is being typed, sorted, on one line.
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ "$1" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _feedVoltaCli
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

expect() {
    local line="$1" wanted="$2" got
    got="$(complete_line "$line")"
    if [[ "$got" != "$wanted" ]]; then
        echo "FAIL: '$line' completes to '$got', not '$wanted'" >&2
        failures=$((failures + 1))
    fi
}

# Files and folders to complete in.
cd "$work"
mkdir -p feeds/old
touch feeds/list.opml feeds/news.xml

expect "feedVoltaCli pa" "parse"
expect "feedVoltaCli --v" "--version"
expect "feedVoltaCli parse --mode " "1 2 3"
expect "feedVoltaCli parse feeds/n" "feeds/news.xml"
expect "feedVoltaCli parse feeds/news.xml --folder feeds/" "feeds/old"
expect "feedVoltaCli import feeds/" "feeds/list.opml feeds/news.xml feeds/old"
expect "feedVoltaCli list --root feeds/" "feeds/old"
expect "feedVoltaCli refresh --" "--background --channel --force --group --root"
expect "feedVoltaCli refresh --channel " ""
expect "feedVoltaCli items 0 --" "--json --root"
expect "feedVoltaCli mark " "--all"
expect "feedVoltaCli mark 3 " "read unread"
expect "feedVoltaCli mark --all " "read unread"
expect "feedVoltaCli mark --all read " ""
expect "feedVoltaCli search linux --" "--channel --json --root --unread"
expect "feedVoltaCli search linux --channel " ""
expect "feedVoltaCli sort " "custom name"
expect "feedVoltaCli set auto_" "auto_interval auto_update"
expect "feedVoltaCli add http://127.0.0.1/feed.xml --group " ""
expect "feedVoltaCli add http://127.0.0.1/feed.xml --" "--group --no-refresh --root"
expect "feedVoltaCli nosuchcommand " ""

# Every command of the program's usage is offered, and nothing else.
commands="$("$program" --help | sed -nE 's/^  ([a-z][a-z-]*),?( .*)?$/\1/p' | sort | paste -sd' ' -)"
[[ -n "$commands" ]] || {
    echo "FAIL: feedVoltaCli --help lists no command" >&2
    exit 1
}
expect "feedVoltaCli " "$(printf '%s\n' $commands --help -h --version | sort | paste -sd' ' -)"

# The keys "set" completes are the settings the program has: those "settings" prints and the proxy
# password, which it never prints.
keys="$(FEEDVOLTA_DEVICE_ROOT="$work/device" "$program" settings | cut -d' ' -f1)"
expect "feedVoltaCli set " "$(printf '%s\n' $keys proxy_password | sort | paste -sd' ' -)"

if ((failures > 0)); then
    exit 1
fi
echo "completion: every case completes as expected"
