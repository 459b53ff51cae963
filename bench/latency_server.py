#!/usr/bin/env python3
"""Serves a folder the way far-away sites do: every answer comes after a delay (100 ms by default).

One threaded HTTP/1.1 server per host, each on its own loopback address (127.1.X.Y, all on one port),
so that a client that limits its downloads per host sees as many hosts as the benchmark has channels.
Answers If-Modified-Since with 304 like Python's own file server. Prints the port once every server
listens, then serves until it is terminated.
  latency_server.py FOLDER --hosts N [--delay SECONDS]
"""

import argparse
import functools
import http.server
import socket
import sys
import threading
import time


def host_address(number):
    return f"127.1.{number // 250}.{1 + number % 250}"


class DelayedHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    delay = 0.1

    def do_GET(self):
        time.sleep(self.delay)
        super().do_GET()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--hosts", type=int, default=1)
    parser.add_argument("--delay", type=float, default=0.1)
    options = parser.parse_args()
    DelayedHandler.delay = options.delay
    handler = functools.partial(DelayedHandler, directory=options.folder)
    for _ in range(20):
        probe = socket.socket()
        probe.bind((host_address(0), 0))
        port = probe.getsockname()[1]
        probe.close()
        servers = []
        try:
            for number in range(options.hosts):
                servers.append(Server((host_address(number), port), handler))
        except OSError:
            for server in servers:
                server.server_close()
            continue
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        print(port, flush=True)
        threading.Event().wait()
    sys.exit("no port was free on every address")


if __name__ == "__main__":
    main()
