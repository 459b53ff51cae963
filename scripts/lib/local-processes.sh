# Sourced by the scripts that show or measure the window: background processes that end with the script,
# a free port of 127.0.0.1, a folder served on it, and an Xvfb screen.

background_pids=()

# Ends every process started with track_background and removes the folder named by $work, if any.
end_background() {
    local pid
    for pid in "${background_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [[ -n "${work:-}" ]]; then
        rm -rf "$work"
    fi
}
trap end_background EXIT

track_background() {
    background_pids+=("$1")
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# serve_folder PORT FOLDER: serves the folder's files on 127.0.0.1 until the script ends; returns once
# the port answers.
serve_folder() {
    (cd "$2" && exec python3 -m http.server "$1" --bind 127.0.0.1) >/dev/null 2>&1 &
    track_background $!
    local _
    for _ in $(seq 50); do
        if python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
}

# start_xvfb WIDTHxHEIGHT FOLDER: an X screen of that size until the script ends; exports DISPLAY.
# -noreset: by default the server resets when its last client leaves and refuses connections meanwhile,
# so a program started right after another one ended could not open its window.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$2/display" 2>/dev/null &
    track_background $!
    local _
    for _ in $(seq 100); do
        [[ -s "$2/display" ]] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$2/display")"
}
