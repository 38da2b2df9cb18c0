#!/usr/bin/env python3

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

"""How soon a page's event stream shows a move that another process made.

Starts `yxptz view` on a virtual camera of its own (ZELMAR_SIM_TIME_SCALE 50,
so that each move ends soon), opens its event stream as a page does, and
makes MOVES absolute moves with `yxptz move abs --pan ...` on the same
camera, each from a still camera at a random moment of the view's tick. For
each, the time from the move's return to the first `state` event that shows
it (moving, or at another pan); an event that came before the move returned
counts as 0. Prints the median, the 95th percentile and the longest.

Usage: bench/event_latency.py [--moves N] [--yxptz PATH]
(default: bench/build.sh view builds the yxptz)
"""

import argparse
import json
import os
import queue
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def read_events(sock, events):
    """Puts (arrival, state) of each `state` event on the queue."""
    buffer = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            events.put(None)
            return
        arrival = time.monotonic()
        buffer += chunk
        while b"\n\n" in buffer:
            block, buffer = buffer.split(b"\n\n", 1)
            lines = block.decode().split("\n")
            if "event: state" in lines:
                data = "".join(line[6:] for line in lines if line.startswith("data: "))
                events.put((arrival, json.loads(data)))


def percentile(sorted_values, fraction):
    """The nearest-rank percentile."""
    rank = max(1, -(-len(sorted_values) * fraction // 1))
    return sorted_values[int(rank) - 1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--moves", type=int, default=100)
    parser.add_argument("--yxptz")
    args = parser.parse_args()
    yxptz = args.yxptz or subprocess.run(
        [os.path.join(HERE, "build.sh"), "view"], check=True, capture_output=True, text=True
    ).stdout.strip()

    work = tempfile.TemporaryDirectory()
    env = dict(os.environ, ZELMAR_SIM_STATE=os.path.join(work.name, "camera.state"),
               ZELMAR_SIM_TIME_SCALE="50")
    for name in ("YX_PACKAGE_CONF", "ZELMAR_SIM_CONFIG", "ZELMAR_SIM_FAIL"):
        env.pop(name, None)
    view = subprocess.Popen([yxptz, "view", "--port", "0"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        url = view.stdout.readline().strip()
        address = url.removeprefix("http://").rstrip("/")
        host, port = address.rsplit(":", 1)
        sock = socket.create_connection((host, int(port)))
        sock.sendall(f"GET /api/events HTTP/1.1\r\nHost: {address}\r\n"
                     "Accept: text/event-stream\r\n\r\n".encode())
        events = queue.Queue()
        threading.Thread(target=read_events, args=(sock, events), daemon=True).start()

        def next_event(timeout=10):
            event = events.get(timeout=timeout)
            if event is None:
                sys.exit("event_latency: the view closed the stream")
            return event

        _, state = next_event()
        latencies = []
        for move in range(args.moves):
            # From a still camera, at a random moment of the view's tick.
            while state["moving"]:
                _, state = next_event()
            time.sleep(random.uniform(0, 0.1))
            while not events.empty():
                _, state = next_event()
            pan_before = state["text"]["pan"]
            target = "10" if move % 2 == 0 else "-10"
            started = time.monotonic()
            subprocess.run([yxptz, "move", "abs", "--pan", target], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            returned = time.monotonic()
            while True:
                arrival, state = next_event()
                if arrival >= started and (state["moving"] or state["text"]["pan"] != pan_before):
                    break
            latencies.append(max(0.0, arrival - returned) * 1000)
        latencies.sort()
        print(f"{len(latencies)} moves: the stream shows each "
              f"p50 {percentile(latencies, 0.5):.1f} ms, p95 {percentile(latencies, 0.95):.1f} ms, "
              f"longest {latencies[-1]:.1f} ms after the move returned")
    finally:
        view.send_signal(signal.SIGTERM)
        view.wait(timeout=30)


if __name__ == "__main__":
    main()
