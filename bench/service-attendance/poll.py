#!/usr/bin/env python3
"""Boards polling the service: N clients each ask GET /api/whos-in and GET /api/attendance/late
every PERIOD seconds with the ETag of their last answer, for SECONDS seconds; prints the
service's CPU use over that time (share of one core) and how the answers split 200/304.

Usage: poll.py BASE TOKEN PID N PERIOD SECONDS
"""

import http.client
import os
import sys
import threading
import time
from urllib.parse import urlparse


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    base, token, pid, n, period, seconds = sys.argv[1:7]
    n, period, seconds = int(n), float(period), float(seconds)
    url = urlparse(base)
    counts = {200: 0, 304: 0, "other": 0}
    lock = threading.Lock()
    stop = time.monotonic() + seconds

    def board(i):
        conn = http.client.HTTPConnection(url.hostname, url.port, timeout=30)
        tags = {}
        time.sleep(period * i / n)  # spread the boards over the period
        while time.monotonic() < stop:
            began = time.monotonic()
            for path in ("/api/whos-in", "/api/attendance/late"):
                headers = {"Authorization": f"Bearer {token}"}
                if path in tags:
                    headers["If-None-Match"] = tags[path]
                conn.request("GET", path, headers=headers)
                r = conn.getresponse()
                r.read()
                if r.getheader("ETag"):
                    tags[path] = r.getheader("ETag")
                with lock:
                    counts[r.status if r.status in (200, 304) else "other"] += 1
            time.sleep(max(0.0, period - (time.monotonic() - began)))

    before = cpu_seconds(pid)
    t0 = time.monotonic()
    threads = [threading.Thread(target=board, args=(i,)) for i in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    used = cpu_seconds(pid) - before
    elapsed = time.monotonic() - t0
    print(f"{100.0 * used / elapsed:.1f} {counts[200]} {counts[304]} {counts['other']}")


if __name__ == "__main__":
    main()
