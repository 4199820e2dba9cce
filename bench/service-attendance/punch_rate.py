#!/usr/bin/env python3
"""Punches per second through POST /api/clock-admin/in and /out: one keep-alive client
clocks each listed person in and out again, COUNT punches in all; prints punches/s.

Usage: punch_rate.py BASE TOKEN COUNT STAFF_ID...
"""

import http.client
import json
import sys
import time
from urllib.parse import urlparse


def main():
    base, token, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    staff = sys.argv[4:]
    url = urlparse(base)
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=30)
    headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}
    done, refused = 0, 0
    t0 = time.monotonic()
    i = 0
    while done + refused < count:
        person = staff[(i // 2) % len(staff)]
        path = "/api/clock-admin/in" if i % 2 == 0 else "/api/clock-admin/out"
        conn.request("POST", path, body=json.dumps({"staff_id": person}), headers=headers)
        r = conn.getresponse()
        r.read()
        if r.status == 204:
            done += 1
        else:
            refused += 1
        i += 1
    elapsed = time.monotonic() - t0
    print(f"{done / elapsed:.0f} {done} {refused}")


if __name__ == "__main__":
    main()
