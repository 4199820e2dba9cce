#!/usr/bin/env python3
"""Times a daily series from POST /api/series to its job's "completed" status.

Usage: series_job.py BASE_URL TOKEN [RUNS]
"""

import json
import statistics
import sys
import time
import urllib.request


def call(base, token, method, path, body=None):
    req = urllib.request.Request(base + path, method=method,
                                 data=None if body is None else json.dumps(body).encode(),
                                 headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req) as r:
        return json.loads(r.read() or b"null")


def main():
    base, token = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        job = call(base, token, "POST", "/api/series",
                   {"rrule": "FREQ=DAILY", "start_time": "09:00:00", "end_time": "17:00:00", "publish": True})
        while True:
            status = call(base, token, "GET", "/api/jobs/" + job["job_id"])["status"]
            if status != "running":
                break
            time.sleep(0.002)
        elapsed = (time.perf_counter() - t0) * 1000
        if status != "completed":
            print(f"job ended {status}")
            return 1
        times.append(elapsed)
    print(f"  daily series, 91 occurrences: POST to job completed median {statistics.median(times):.1f} ms "
          f"(min {min(times):.1f}, max {max(times):.1f}, {runs} runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
