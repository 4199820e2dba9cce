#!/usr/bin/env python3
"""Edits N upcoming shifts one after another through PUT /api/shifts/{id} (the notes change,
times stay) and prints "writes/s p50_ms p99_ms".

Usage: shift_writes.py BASE TOKEN N
"""

import json
import sys
import time
import urllib.request
from datetime import datetime, timedelta, timezone


def call(base, token, method, path, body=None):
    req = urllib.request.Request(base + path, method=method, data=None if body is None else json.dumps(body).encode(),
                                 headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read() or b"null")


def main():
    base, token, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    now = datetime.now(timezone.utc)
    f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
    shifts = [s for s in call(base, token, "GET", f"/api/shifts?from={f(now + timedelta(days=20))}&to={f(now + timedelta(days=60))}")
              if s["status"] != "cancelled" and not s.get("series_id")][:n]
    times = []
    started = time.perf_counter()
    for i, s in enumerate(shifts):
        body = {"start_at": s["start_at"], "end_at": s["end_at"], "client_id": s["client_id"],
                "service_type_id": s["service_type_id"], "location_id": s["location_id"],
                "notes": f"bench edit {i}"}
        t = time.perf_counter()
        call(base, token, "PUT", f"/api/shifts/{s['id']}", body)
        times.append((time.perf_counter() - t) * 1000)
    total = time.perf_counter() - started
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    print(f"{len(times) / total:.1f} {pick(0.5):.2f} {pick(0.99):.2f}")


if __name__ == "__main__":
    main()
