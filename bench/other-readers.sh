# Sourced by the window benchmark: gives RSS Guard and Liferea, each in a profile of its own below a
# folder, the channels of the benchmark's site, and lets each download every item once, so that their
# start-up is measured over the same channels and items as feedVolta's. Neither program imports an OPML
# file from its command line: RSS Guard's channels are written into the database it creates on its
# first start; Liferea's OPML file is put where it keeps its subscriptions (it downloads every channel it
# has not seen yet when it starts).

# The environment both programs run in: no sandbox for their web views (the benchmark may run as root),
# no accessibility bus, GLib settings in a file instead of dconf.
reader_environment=(QTWEBENGINE_DISABLE_SANDBOX=1 WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 NO_AT_BRIDGE=1
    GSETTINGS_BACKEND=keyfile)

# wait_for_count SECONDS WANTED COMMAND...: runs COMMAND every second until it prints at least WANTED;
# fails when SECONDS pass first.
wait_for_count() {
    local seconds="$1" wanted="$2" count=0
    shift 2
    for _ in $(seq "$seconds"); do
        count="$("$@" 2>/dev/null || echo 0)"
        if ((${count:-0} >= wanted)); then
            return 0
        fi
        sleep 1
    done
    echo "error: only ${count:-0} of $wanted after $seconds s: $*" >&2
    return 1
}

# stop_reader PID: ends a program as a desktop session does at logout, and waits for it.
stop_reader() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# set_ini_value FILE SECTION KEY VALUE: one value of a settings file of [sections] and key=value lines.
set_ini_value() {
    python3 - "$@" <<'EOF'
import configparser, sys
path, section, key, value = sys.argv[1:]
config = configparser.ConfigParser(interpolation=None)
config.optionxform = str
config.read(path)
if not config.has_section(section):
    config.add_section(section)
config.set(section, key, value)
with open(path, "w") as file:
    config.write(file, space_around_delimiters=False)
EOF
}

# prepare_rssguard FOLDER BASE CHANNELS ITEMS: RSS Guard's user data in FOLDER/rssguard with the
# channels BASE/feeds/0.xml ... of the site, every item downloaded; sets rssguard_command to what
# starts it.
prepare_rssguard() {
    local data="$1/rssguard" base="$2" count="$3" items="$4" pid
    env "${reader_environment[@]}" rssguard -d "$data" -n >/dev/null 2>&1 &
    pid=$!
    wait_for_count 60 1 sqlite3 "$data/database/database.db" "select count(*) from Information"
    stop_reader "$pid"
    python3 - "$data" "$base" "$count" <<'EOF'
import json, sqlite3, sys
data, base, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
database = sqlite3.connect(f"{data}/database/database.db")
database.execute("insert into Accounts (id, type) values (1, 'std-rss')")
custom = json.dumps({"source_type": 0, "type": 1, "encoding": "UTF-8", "post_process": "",
                     "protected": False, "username": "", "password": ""})
for n in range(count):
    database.execute("insert into Feeds (id, title, description, date_created, category, source, update_type,"
                     " update_interval, account_id, custom_id, custom_data)"
                     " values (?, ?, '', 0, -1, ?, 1, 15, 1, ?, ?)",
                     (n + 1, f"Bench {n}", f"{base}/feeds/{n}.xml", str(n + 1), custom))
database.commit()
EOF
    set_ini_value "$data/config/config.ini" feeds feeds_update_on_startup_delay 0
    set_ini_value "$data/config/config.ini" feeds feeds_update_on_startup true
    env "${reader_environment[@]}" rssguard -d "$data" -n >/dev/null 2>&1 &
    pid=$!
    wait_for_count 600 $((count * items)) sqlite3 "$data/database/database.db" "select count(*) from Messages"
    stop_reader "$pid"
    set_ini_value "$data/config/config.ini" feeds feeds_update_on_startup false
    rssguard_command=(env "${reader_environment[@]}" rssguard -d "$data" -n)
}

# prepare_liferea FOLDER OPML CHANNELS ITEMS: Liferea's profile in FOLDER/liferea subscribed to the
# channels of OPML, every item downloaded, no download when it starts again; sets liferea_command to
# what starts it.
prepare_liferea() {
    local home="$1/liferea" opml="$2" count="$3" items="$4" pid
    local profile=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache")
    mkdir -p "$home/config/liferea"
    cp "$opml" "$home/config/liferea/feedlist.opml"
    env -u DBUS_SESSION_BUS_ADDRESS "${reader_environment[@]}" "${profile[@]}" liferea >/dev/null 2>&1 &
    pid=$!
    wait_for_count 900 $((count * items)) sqlite3 "$home/data/liferea/liferea.db" "select count(*) from items"
    stop_reader "$pid"
    set_ini_value "$home/config/glib-2.0/settings/keyfile" org/gnome/liferea startup-feed-action 1
    liferea_command=(env -u DBUS_SESSION_BUS_ADDRESS "${reader_environment[@]}" "${profile[@]}" liferea)
}
