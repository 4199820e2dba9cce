#!/usr/bin/env python3
"""Edits an upcoming shift (its notes) and then reads PATH, N times one after another: the
read that follows a change, which prices the range afresh. Prints "p50_ms p99_ms" of the reads.

Usage: read_after_edit.py BASE TOKEN PATH N
"""

import sys
import time
from datetime import datetime, timedelta, timezone

from shift_writes import call


def main():
    base, token, path, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    now = datetime.now(timezone.utc)
    f = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")
    shift = next(s for s in call(base, token, "GET", f"/api/shifts?from={f(now + timedelta(days=20))}&to={f(now + timedelta(days=21))}")
                 if s["status"] != "cancelled" and not s.get("series_id"))
    times = []
    for i in range(n):
        body = {"start_at": shift["start_at"], "end_at": shift["end_at"], "client_id": shift["client_id"],
                "service_type_id": shift["service_type_id"], "location_id": shift["location_id"],
                "notes": f"bench read after edit {i}"}
        call(base, token, "PUT", f"/api/shifts/{shift['id']}", body)
        t = time.perf_counter()
        call(base, token, "GET", path)
        times.append((time.perf_counter() - t) * 1000)
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    print(f"{pick(0.5):.2f} {pick(0.99):.2f}")


if __name__ == "__main__":
    main()
