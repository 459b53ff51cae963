#!/usr/bin/env python3
"""The window benchmark's measurements, run by bench/run_window_bench.sh on the site and the X screen it
started: feedVolta beside RSS Guard and Liferea, the programs taking turns round by round.

Every program starts in a session bus of its own (dbus-run-session), so that the helpers it has started on
the bus (accessibility bus, portals) belong to its process tree; this process is the child subreaper of
everything it starts, so that a helper that leaves its parent is still counted and still waited for. A
program is ended as at logout (SIGTERM) and its whole tree must be gone before the next one starts.

Cases:
  refresh  a fresh profile subscribed to every channel of the site, started until every item is stored,
           checked by counting the items in each program's own store; the longest freeze meanwhile.
  start    the downloaded profile started again: time until the window is shown, RSS and PSS of the
           process tree 3 s later.
  big      a profile with a small channel shown and a channel of many items: the time until the window
           answers again after choosing the big one (feedVolta in both layout modes, RSS Guard opening
           the same feed), its longest freeze and how much the memory grew.
A window "answers" a _NET_WM_PING sent every 10 ms; a freeze is a ping left unanswered over 100 ms."""
import argparse
import configparser
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

FREEZE_S = 0.1
PING_EVERY_S = 0.01
SETTLE_S = 3.0
WATCH_AFTER_CHOICE_S = 10.0

# ---- X: pings of a window's event loop


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY = 1 << 17
_SUBSTRUCTURE_NOTIFY = 1 << 19


class PingMonitor(threading.Thread):
    """Keeps one _NET_WM_PING outstanding, the next one PING_EVERY_S after each answer (a window answers
    by sending the message back to the root window); records (sent, answered) pairs."""

    def __init__(self, window):
        super().__init__(daemon=True)
        self.window = window
        self.samples = []
        self._halt = threading.Event()

    def run(self):
        display = _x.XOpenDisplay(os.environ["DISPLAY"].encode())
        root = _x.XDefaultRootWindow(display)
        _x.XSelectInput(display, root, _STRUCTURE_NOTIFY | _SUBSTRUCTURE_NOTIFY)
        protocols = _x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        ping = _x.XInternAtom(display, b"_NET_WM_PING", 0)
        serial = 0
        try:
            while not self._halt.is_set():
                serial += 1
                event = _Event()
                event.xclient.type = _CLIENT_MESSAGE
                event.xclient.window = self.window
                event.xclient.message_type = protocols
                event.xclient.format = 32
                event.xclient.l[0] = ping
                event.xclient.l[1] = serial
                event.xclient.l[2] = self.window
                sent = time.monotonic()
                _x.XSendEvent(display, self.window, 0, 0, ctypes.byref(event))
                _x.XFlush(display)
                answered = None
                while answered is None and not self._halt.is_set():
                    while _x.XPending(display):
                        reply = _Event()
                        _x.XNextEvent(display, ctypes.byref(reply))
                        if (reply.type == _CLIENT_MESSAGE and reply.xclient.message_type == protocols
                                and reply.xclient.l[0] == ping and reply.xclient.l[1] == serial):
                            answered = time.monotonic()
                    if answered is None:
                        select.select([_x.XConnectionNumber(display)], [], [], 0.05)
                self.samples.append((sent, answered if answered is not None else time.monotonic()))
                time.sleep(PING_EVERY_S)
        finally:
            _x.XCloseDisplay(display)

    def stop(self):
        self._halt.set()
        self.join(10)

    def freezes(self, since):
        """(start, seconds) of every ping sent at or after since that waited longer than FREEZE_S."""
        return [(sent, answered - sent) for sent, answered in self.samples
                if sent >= since and answered - sent > FREEZE_S]


def xdotool(*arguments):
    return subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True).stdout.split()


def wait_for_window(title, program, timeout):
    """The id of the first visible window whose name matches title, asked every 10 ms (xdotool's own
    --sync looks only every half second)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = xdotool("search", "--onlyvisible", "--name", title)
        if found:
            return int(found[0])
        if program.poll() is not None:
            raise RuntimeError(f"the program ended before its window showed ({title})")
        time.sleep(0.01)
    raise RuntimeError(f"no window {title!r} after {timeout} s")


def wait_until_idle(window, quiet_s=1.0, timeout=120):
    """Waits until the window has answered every ping within FREEZE_S / 2 for quiet_s."""
    monitor = PingMonitor(window)
    monitor.start()
    end = time.monotonic() + timeout
    try:
        while time.monotonic() < end:
            time.sleep(0.2)
            now = time.monotonic()
            recent = [answered - sent for sent, answered in monitor.samples if sent >= now - quiet_s]
            if monitor.samples and monitor.samples[0][0] <= now - quiet_s and max(recent, default=1) < FREEZE_S / 2:
                return
    finally:
        monitor.stop()


# ---- processes: the tree of everything this process started


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap():
    """Collects ended children, orphans handed to this process among them."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def living_descendants():
    """Every process below this one that has not ended (zombies are reaped first)."""
    reap()
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            parents[int(entry)] = int(fields[1])
    found, pending = [], [os.getpid()]
    while pending:
        parent = pending.pop()
        children = [pid for pid, ppid in parents.items() if ppid == parent]
        found += children
        pending += children
    return found


def tree_memory_kb():
    """(RSS, PSS) in KB summed over every process below this one."""
    rss = pss = 0
    for pid in living_descendants():
        try:
            with open(f"/proc/{pid}/smaps_rollup") as file:
                for line in file:
                    key, _, value = line.partition(":")
                    if key == "Rss":
                        rss += int(value.split()[0])
                    elif key == "Pss":
                        pss += int(value.split()[0])
        except OSError:
            pass
    return rss, pss


def end_tree(session, grace=30):
    """Ends the program as at logout: SIGTERM to the program below dbus-run-session, which then ends its
    bus; waits until every process of the tree is gone. What is left after grace seconds is killed and
    named, since it would have burdened the next program."""
    members = living_descendants()
    programs = [pid for pid in members if _parent(pid) == session.pid]
    for pid in programs or [session.pid]:
        _signal(pid, signal.SIGTERM)
    end = time.monotonic() + grace
    while time.monotonic() < end and living_descendants():
        time.sleep(0.05)
    left = living_descendants()
    for pid in left:
        _signal(pid, signal.SIGKILL)
    while living_descendants():
        time.sleep(0.05)
    session.poll()
    if left:
        print(f"  warning: killed what was left after {grace} s: {', '.join(_name(pid) for pid in left)}",
              file=sys.stderr)


def _parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            return int(file.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return -1


def _name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return str(pid)


def _signal(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


# ---- the programs


class Program:
    """A program as the benchmark runs it: a command, a title to find its window by, an environment
    naming its profile folder, and a way to count the items it has stored."""

    def __init__(self, name, title, command):
        self.name, self.title, self.command = name, title, command

    def environment(self, profile):
        return {}

    def full_environment(self, profile):
        environment = {key: value for key, value in os.environ.items() if key != "DBUS_SESSION_BUS_ADDRESS"}
        # The web views of the other two refuse to run as root inside their sandbox; settings in a file
        # rather than in dconf, as for every program alike.
        environment.update(QTWEBENGINE_DISABLE_SANDBOX="1", WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="1",
                           GSETTINGS_BACKEND="keyfile", HOME=str(profile / "home"),
                           XDG_CONFIG_HOME=str(profile / "home/config"), XDG_DATA_HOME=str(profile / "home/data"),
                           XDG_CACHE_HOME=str(profile / "home/cache"))
        environment.update(self.environment(profile))
        return environment

    def start(self, profile):
        (profile / "home").mkdir(parents=True, exist_ok=True)
        return subprocess.Popen(["dbus-run-session", "--", *self.command(profile)], env=self.full_environment(profile),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stored_items(self, profile):
        raise NotImplementedError

    def after_refresh(self, profile):
        """The profile downloaded: later starts download nothing."""



class FeedVolta(Program):
    def __init__(self, window, cli):
        super().__init__("feedVolta", "^feedVolta$", lambda profile: [window])
        self.window_path, self.cli = window, cli

    def environment(self, profile):
        return {"FEEDVOLTA_DEVICE_ROOT": str(profile / "device"), "FEEDVOLTA_PROFILE": "vga"}

    def run_cli(self, profile, *arguments):
        environment = dict(os.environ, FEEDVOLTA_DEVICE_ROOT=str(profile / "device"))
        return subprocess.run([self.cli, *arguments], env=environment, capture_output=True, text=True,
                              check=True).stdout

    def subscribe(self, profile, opml):
        self.run_cli(profile, "import", opml)
        # Its stored items are counted as unread ones: the shown item must not be marked read meanwhile.
        self.run_cli(profile, "set", "mark_read_enabled", "0")

    def begin_refresh(self, profile, session):
        # A second start hands its word to the open window, which refreshes every channel.
        subprocess.run([self.window_path, "Basic Refresh"], env=self.full_environment(profile), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)

    def stored_items(self, profile):
        return sum(json.loads(line)["unread"] for line in self.run_cli(profile, "list", "--json").splitlines())

    def choose_second_channel(self, window, layout_mode):
        """A tap on the second channel of the tree (layout mode 1) or the key to the next channel in the
        item list (layout mode 2); the window's place of the vga profile on a 480x640 screen."""
        if layout_mode == 1:
            xdotool("mousemove", "--window", window, 100, 48, "click", 1)
        else:
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "Right")

    def chosen_channel(self, profile):
        """The channel the window showed when it ended, as it saved it."""
        return json.loads(self.run_cli(profile, "settings", "--json"))["selected_channel"]


class RssGuard(Program):
    def __init__(self):
        super().__init__("RSS Guard", "^RSS Guard", lambda profile: ["rssguard", "-d", str(profile / "data"), "-n"])

    def subscribe(self, profile, urls):
        # RSS Guard imports no list from its command line: its first start creates the database, the
        # channels are written into it, and the next start downloads them all.
        session = self.start(profile)
        database = profile / "data/database/database.db"
        wait_for(60, lambda: _count(database, "select count(*) from Information") > 0)
        end_tree(session)
        with sqlite3.connect(database) as connection:
            connection.execute("insert into Accounts (id, type) values (1, 'std-rss')")
            custom = json.dumps({"source_type": 0, "type": 1, "encoding": "UTF-8", "post_process": "",
                                 "protected": False, "username": "", "password": ""})
            for number, url in enumerate(urls):
                connection.execute(
                    "insert into Feeds (id, title, description, date_created, category, source, update_type,"
                    " update_interval, account_id, custom_id, custom_data) values (?, ?, '', 0, -1, ?, 1, 15, 1, ?, ?)",
                    (number + 1, f"Bench {number}", url, str(number + 1), custom))
        set_ini_value(profile / "data/config/config.ini", "feeds", "feeds_update_on_startup_delay", "0")
        set_ini_value(profile / "data/config/config.ini", "feeds", "feeds_update_on_startup", "true")

    def begin_refresh(self, profile, session):
        pass  # it downloads every channel as it starts

    def stored_items(self, profile):
        return _count(profile / "data/database/database.db", "select count(*) from Messages")

    def after_refresh(self, profile):
        set_ini_value(profile / "data/config/config.ini", "feeds", "feeds_update_on_startup", "false")

    def choose_first_channel(self, window):
        # A click on the channel's row, the one under the account's row: RSS Guard's window is wider than
        # the screen and reaches past its left edge, the counts column at its right stays in sight.
        xdotool("mousemove", "--sync", 200, 111, "click", 1)

class Liferea(Program):
    def __init__(self):
        super().__init__("Liferea", "Liferea", lambda profile: ["liferea"])

    def subscribe(self, profile, opml):
        # Liferea reads its subscriptions from this file and downloads, as it starts, what it has not seen.
        folder = profile / "home/config/liferea"
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy(opml, folder / "feedlist.opml")

    def begin_refresh(self, profile, session):
        pass

    def stored_items(self, profile):
        return _count(profile / "home/data/liferea/liferea.db", "select count(*) from items")

    def after_refresh(self, profile):
        set_ini_value(profile / "home/config/glib-2.0/settings/keyfile", "org/gnome/liferea", "startup-feed-action", "1")


def _count(database, query):
    try:
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True, timeout=5) as connection:
            return connection.execute(query).fetchone()[0]
    except sqlite3.Error:
        return 0


def wait_for(seconds, condition):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.5)
    raise RuntimeError(f"still waiting after {seconds} s")


def set_ini_value(path, section, key, value):
    config = configparser.ConfigParser(interpolation=None)
    config.optionxform = str
    config.read(path)
    if not config.has_section(section):
        config.add_section(section)
    config.set(section, key, value)
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w") as file:
        config.write(file, space_around_delimiters=False)


# ---- the cases


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def refresh_run(program, template, profile, wanted, timeout):
    """Seconds from the start until every item is stored, and the longest freeze (s) meanwhile."""
    shutil.rmtree(profile, ignore_errors=True)
    shutil.copytree(template, profile, symlinks=True)
    begin = time.monotonic()
    session = program.start(profile)
    try:
        window = wait_for_window(program.title, session, 120)
        monitor = PingMonitor(window)
        monitor.start()
        program.begin_refresh(profile, session)
        stored = 0
        while time.monotonic() - begin < timeout:
            stored = program.stored_items(profile)
            if stored >= wanted:
                break
            time.sleep(0.5)
        seconds = time.monotonic() - begin
        monitor.stop()
        if stored != wanted:
            raise RuntimeError(f"{program.name} stored {stored} items of {wanted}")
        longest = max((length for _, length in monitor.freezes(begin)), default=0.0)
        return seconds, longest
    finally:
        end_tree(session)


def start_run(program, profile):
    """Milliseconds until the window is shown; RSS and PSS (KB) of the tree SETTLE_S later."""
    begin = time.monotonic()
    session = program.start(profile)
    try:
        wait_for_window(program.title, session, 120)
        shown = (time.monotonic() - begin) * 1000
        time.sleep(SETTLE_S)
        rss, pss = tree_memory_kb()
        return shown, rss, pss
    finally:
        end_tree(session)


def big_channel_run(program, profile, choose):
    """After choosing the big channel: seconds until the window answered again for good (the end of its
    last freeze within WATCH_AFTER_CHOICE_S), the longest freeze, and the growth of the tree's PSS (KB)."""
    session = program.start(profile)
    try:
        window = wait_for_window(program.title, session, 120)
        wait_until_idle(window)
        _, before = tree_memory_kb()
        monitor = PingMonitor(window)
        monitor.start()
        time.sleep(0.2)
        chosen = time.monotonic()
        choose(window)
        time.sleep(WATCH_AFTER_CHOICE_S)
        monitor.stop()
        _, after = tree_memory_kb()
        freezes = monitor.freezes(chosen)
        answering = [answered for sent, answered in monitor.samples if sent >= chosen]
        settled = max((start + length for start, length in freezes), default=answering[0] if answering else chosen)
        return settled - chosen, max((length for _, length in freezes), default=0.0), after - before
    finally:
        end_tree(session)


def rounds(runs, programs):
    """The programs in turn, round by round, each round starting one further along, so that no program
    always runs right after the same one."""
    for number in range(runs):
        shift = number % len(programs)
        yield number + 1, programs[shift:] + programs[:shift]


def spread(values, unit, scale=1.0, digits=0):
    values = [value * scale for value in values]
    return (f"{statistics.median(values):.{digits}f} {unit} ({min(values):.{digits}f}-{max(values):.{digits}f})"
            if values else "-")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", type=Path, required=True, help="the benchmark's temporary folder")
    parser.add_argument("--site", required=True, help="the served site's address")
    parser.add_argument("--window", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--channels", type=int, default=1000)
    parser.add_argument("--items", type=int, default=10)
    parser.add_argument("--big-items", type=int, default=10000)
    parser.add_argument("--refresh-timeout", type=int, default=900)
    parser.add_argument("--ours-only", action="store_true",
                        help="feedVolta alone, without the peers: a quick check of our own figures")
    options = parser.parse_args()
    become_subreaper()
    work = options.work
    site = work / "site"
    urls = (site / "urls").read_text().split()
    feedvolta = FeedVolta(options.window, options.cli)
    programs = [feedvolta] if options.ours_only else [feedvolta, RssGuard(), Liferea()]
    wanted = options.channels * options.items
    load_before = load_average()

    # Subscribed, nothing downloaded yet: each refresh run starts from a copy.
    templates = {}
    for program in programs:
        templates[program.name] = work / "templates" / program.name
        templates[program.name].mkdir(parents=True)
        program.subscribe(templates[program.name], urls if isinstance(program, RssGuard) else site / "feeds.opml")
    profiles = {program.name: work / "profiles" / program.name for program in programs}

    figures = {program.name: {"refresh": [], "freeze": [], "shown": [], "rss": [], "pss": []} for program in programs}
    print(f"refresh: {options.channels} channels of {options.items} items into fresh profiles")
    for number, order in rounds(options.runs, programs):
        for program in order:
            seconds, longest = refresh_run(program, templates[program.name], profiles[program.name], wanted,
                                           options.refresh_timeout)
            figures[program.name]["refresh"].append(seconds)
            figures[program.name]["freeze"].append(longest)
            print(f"  round {number} {program.name}: {wanted} items stored after {seconds:.1f} s, "
                  f"longest freeze {longest * 1000:.0f} ms (load {load_average()})")
    for program in programs:
        program.after_refresh(profiles[program.name])

    print("start: the downloaded profiles started again")
    for number, order in rounds(options.runs, programs):
        for program in order:
            shown, rss, pss = start_run(program, profiles[program.name])
            for key, value in (("shown", shown), ("rss", rss), ("pss", pss)):
                figures[program.name][key].append(value)
            print(f"  round {number} {program.name}: shown after {shown:.0f} ms, RSS {rss // 1024} MB, "
                  f"PSS {pss // 1024} MB (load {load_average()})")

    # The big channel: a small channel first, chosen at start, and the big one after it.
    big_urls = [f"{options.site}/big/feeds/0.xml"]
    small_url = f"{options.site}/feeds/0.xml"
    big_cases = []
    for mode in (1, 2):
        profile = work / "big" / f"feedVolta-{mode}"
        profile.mkdir(parents=True)
        feedvolta.run_cli(profile, "add", small_url)
        feedvolta.run_cli(profile, "add", big_urls[0])
        feedvolta.run_cli(profile, "set", "layout_mode", str(mode))
        feedvolta.run_cli(profile, "set", "selected_channel", "0")
        stored = feedvolta.stored_items(profile)
        if stored != options.items + options.big_items:
            raise RuntimeError(f"feedVolta stored {stored} items of the two channels")
        big_cases.append((f"feedVolta, layout mode {mode}", feedvolta, profile,
                          lambda window, mode=mode: feedvolta.choose_second_channel(window, mode)))
    if not options.ours_only:
        rssguard = programs[1]
        profile = work / "big" / "RSS Guard"
        profile.mkdir(parents=True)
        rssguard.subscribe(profile, big_urls)
        session = rssguard.start(profile)
        try:
            wait_for(options.refresh_timeout, lambda: rssguard.stored_items(profile) >= options.big_items)
        finally:
            end_tree(session)
        rssguard.after_refresh(profile)
        big_cases.append(("RSS Guard", rssguard, profile, rssguard.choose_first_channel))

    big = {name: {"settled": [], "freeze": [], "growth": []} for name, _, _, _ in big_cases}
    print(f"big channel: choosing a channel of {options.big_items} items")
    for number, order in rounds(options.runs, big_cases):
        for name, program, profile, choose in order:
            settled, longest, growth = big_channel_run(program, profile, choose)
            if program is feedvolta:
                if program.chosen_channel(profile) != 1:
                    raise RuntimeError(f"{name}: the big channel was not chosen")
                program.run_cli(profile, "set", "selected_channel", "0")
            big[name]["settled"].append(settled)
            big[name]["freeze"].append(longest)
            big[name]["growth"].append(growth)
            print(f"  round {number} {name}: answering for good after {settled * 1000:.0f} ms, longest freeze "
                  f"{longest * 1000:.0f} ms, memory +{growth // 1024} MB (load {load_average()})")

    print()
    print(f"{options.channels} channels of {options.items} items, {options.runs} runs each, median (min-max);"
          f" load average {load_before} before, {load_average()} after")
    for program in programs:
        values = figures[program.name]
        print(f"{program.name}:")
        print(f"  refresh until {wanted} items stored: {spread(values['refresh'], 's', digits=1)},"
              f" longest freeze {spread(values['freeze'], 'ms', 1000)}")
        print(f"  start until the window shows: {spread(values['shown'], 'ms')}")
        print(f"  memory then: RSS {spread(values['rss'], 'MB', 1 / 1024)}, PSS {spread(values['pss'], 'MB', 1 / 1024)}")
    for name, values in big.items():
        print(f"{name}, choosing the {options.big_items}-item channel: answering for good after "
              f"{spread(values['settled'], 'ms', 1000)}, longest freeze {spread(values['freeze'], 'ms', 1000)},"
              f" memory +{spread(values['growth'], 'MB', 1 / 1024)}")


if __name__ == "__main__":
    main()
