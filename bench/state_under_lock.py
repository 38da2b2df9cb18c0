#!/usr/bin/env python3

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

"""The slowest GET /api/state around the moment another process takes the
camera's lock: the view started on a camera of its own, then TRIALS times
the lock taken (flock on the state file's lock file) and GET after GET on
one kept-alive connection for a second; prints the slowest answer of each.

Usage: bench/state_under_lock.py YXPTZ [TRIALS]
"""
import fcntl
import os
import socket
import subprocess
import sys
import tempfile
import time


def main():
    yxptz = sys.argv[1]
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp()
    env = dict(os.environ, ZELMAR_SIM_STATE=os.path.join(work, "camera.state"))
    for name in ("YX_PACKAGE_CONF", "ZELMAR_SIM_CONFIG", "ZELMAR_SIM_FAIL"):
        env.pop(name, None)
    view = subprocess.Popen([yxptz, "view", "--port", "0"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env, text=True)
    try:
        host = view.stdout.readline().strip().split("//")[1].rstrip("/")
        connection = socket.create_connection(("127.0.0.1", int(host.rsplit(":", 1)[1])))
        request = f"GET /api/state HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()

        def get():
            start = time.monotonic()
            connection.sendall(request)
            data = b""
            while True:
                data += connection.recv(65536)
                head, _, body = data.partition(b"\r\n\r\n")
                if not _:
                    continue
                length = next(int(line.split(b":")[1]) for line in head.split(b"\r\n")
                              if line.lower().startswith(b"content-length:"))
                if len(body) >= length:
                    return time.monotonic() - start

        for _ in range(trials):
            time.sleep(0.3)
            with open(os.path.join(work, "camera.state.lock"), "r+") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                start, times = time.monotonic(), []
                while time.monotonic() - start < 1.0:
                    times.append(get())
            print(f"lock taken: {len(times)} answers in 1 s, the slowest "
                  f"{max(times) * 1000:.1f} ms")
    finally:
        view.terminate()
        view.wait()
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
