#!/usr/bin/env python3
"""Choosing a big channel in layout mode 1 (the tree, and the channel page in the preview), as a user would.

Builds nothing: give it a build folder that holds feedVolta and feedVoltaCli (default build-asan; a Release
build gives the figures for the README). For each case it serves a generated feed on 127.0.0.1, lets
feedVoltaCli add it beside a small channel, starts the window on the small one under Xvfb, presses Down in
the tree to choose the big one, and pings the window every 10 ms (xprobe.py). Printed per run: how long the
window took to answer after the key, its longest freeze, the freezes over 100 ms, and the memory of the
process tree before and after (PSS). Runs alternate between the cases; medians and min-max at the end.

    bench/run_channel_page_bench.py [BUILD] [--runs N] [--cases 10000x300,6000x8000]
"""
import argparse, http.server, os, shutil, statistics, subprocess, sys, tempfile, threading, time

sys.dont_write_bytecode = True
# The workplace's window tools sit beside the project, in ../shared/tools; FEEDVOLTA_SHARED_TOOLS names another place.
TOOLS = os.environ.get("FEEDVOLTA_SHARED_TOOLS",
                       os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "tools"))
sys.path.insert(0, TOOLS)
import gui, xprobe  # noqa: E402


def feed(items, length):
    filler = "Some <b>marked-up</b> text of the story, with a <a href=\"http://example.com/\">link</a>. "
    parts = ['<?xml version="1.0" encoding="utf-8"?><rss version="2.0"><channel><title>Big</title>'
             '<link>http://example.com/</link><description>big</description>']
    for k in range(items):
        text = "<p>Story %d. " % k
        text = (text + filler * (length // len(filler) + 1))[:length - 4] + "</p>"
        parts.append("<item><title>Item %d</title><link>http://example.com/%d</link>"
                     "<pubDate>Sun, 15 Jan 2006 10:20:30 +0300</pubDate><description><![CDATA[%s]]></description>"
                     "</item>" % (k, k, text))
    parts.append("</channel></rss>")
    return "".join(parts).encode()


def small():
    return feed(3, 100).replace(b"<title>Big</title>", b"<title>Small</title>")


def serve(documents):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = documents.get(self.path)
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "application/rss+xml")
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def prepare(cli, root, port, name):
    env = dict(os.environ, FEEDVOLTA_DEVICE_ROOT=root, FEEDVOLTA_PROFILE="vga")
    for command in (["add", "http://127.0.0.1:%d/small.xml" % port],
                    ["add", "http://127.0.0.1:%d/%s.xml" % (port, name)],
                    ["set", "layout_mode", "1"]):
        subprocess.run([cli] + command, env=env, check=True, capture_output=True)


def run_once(display, window_program, cli, root):
    # The window keeps the channel it showed last: each run starts on the small one again.
    subprocess.run([cli, "set", "selected_channel", "0"], env=dict(os.environ, FEEDVOLTA_DEVICE_ROOT=root),
                   check=True, capture_output=True)
    app = display.launch([window_program], env={"FEEDVOLTA_DEVICE_ROOT": root, "FEEDVOLTA_PROFILE": "vga",
                                                 "ASAN_OPTIONS": "detect_leaks=0"})
    win = app.wait_window("feedVolta", timeout=60)
    time.sleep(2)
    before = xprobe.tree_memory(app.pid)[0]
    monitor = xprobe.PingMonitor(display.display, win.id)
    monitor.start()
    time.sleep(0.5)
    display.key("Down", window=win)
    start = time.monotonic()
    time.sleep(10)
    monitor.stop()
    after = xprobe.tree_memory(app.pid)[0]
    # A ping outstanding when the key went counts from the key on; one never answered, until the end.
    end = time.monotonic()
    waits = [((a if a is not None else end) - max(s, start)) for s, a in monitor.samples
             if a is None or a >= start]
    answered = [a for s, a in monitor.samples if a is not None and a >= start]
    first = (answered[0] - start) if answered else float("inf")
    freezes = [w for w in waits if w > 0.1]
    longest = max(waits or [0])
    app.quit(timeout=60)
    return first * 1000, longest * 1000, len(freezes), before / 1024, after / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-asan")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", default="10000x300,6000x8000")
    options = parser.parse_args()
    window_program = os.path.abspath(os.path.join(options.build, "Application/main/feedVolta"))
    cli = os.path.abspath(os.path.join(options.build, "Cli/feedVoltaCli"))
    for program in (window_program, cli):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: cmake --build %s --target feedVolta feedVoltaCli" % (program, options.build))
    cases = [tuple(int(n) for n in case.split("x")) for case in options.cases.split(",")]
    documents = {"/small.xml": small()}
    for items, length in cases:
        documents["/big%dx%d.xml" % (items, length)] = feed(items, length)
    server = serve(documents)
    work = tempfile.mkdtemp(prefix="fv-page-bench-")
    roots = {}
    for items, length in cases:
        name = "big%dx%d" % (items, length)
        roots[name] = os.path.join(work, name)
        os.makedirs(roots[name])
        prepare(cli, roots[name], server.server_address[1], name)
        print("%s: feed of %.1f MB" % (name, len(documents["/%s.xml" % name]) / 1e6), flush=True)
    results = {name: [] for name in roots}
    with gui.Display() as display:
        for run in range(options.runs):
            for name, root in roots.items():
                result = run_once(display, window_program, cli, root)
                results[name].append(result)
                print("%s run %d: answers after %.0f ms, longest freeze %.0f ms, %d over 100 ms, "
                      "PSS %.0f -> %.0f MB (load %s)" % ((name, run + 1) + result + (xprobe.loadavg(),)),
                      flush=True)
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
    for name, rows in results.items():
        columns = list(zip(*rows))
        def show(k, unit):  # noqa: E306
            return "%.0f %s (%.0f-%.0f)" % (statistics.median(columns[k]), unit, min(columns[k]), max(columns[k]))
        print("%s: answers after %s, longest freeze %s, memory growth %s" % (
            name, show(0, "ms"), show(1, "ms"),
            "%.0f MB" % statistics.median([a - b for *_, b, a in rows])))


if __name__ == "__main__":
    main()
