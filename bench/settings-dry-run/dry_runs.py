#!/usr/bin/env python3
"""Times the settings dry runs against a running service, one request at a time.

Usage: dry_runs.py BASE_URL REQUESTS
"""

import json
import statistics
import sys
import time
import urllib.request
from datetime import date


def call(base, token, method, path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(base + path, data=data, method=method)
    req.add_header("Authorization", "Bearer " + token)
    req.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(req, timeout=60) as res:
        raw = res.read()
        return json.loads(raw) if raw else None


def timed(base, token, method, path, body, n):
    times, answer = [], None
    for _ in range(n):
        t = time.perf_counter()
        answer = call(base, token, method, path, body)
        times.append((time.perf_counter() - t) * 1000)
    times.sort()
    p99 = times[min(len(times) - 1, int(round(0.99 * (len(times) - 1))))]
    return statistics.median(times), p99, answer


def main():
    base, n = sys.argv[1], int(sys.argv[2])
    login = urllib.request.Request(
        base + "/api/auth/desktop-login",
        data=json.dumps({"email": "owner@demo.rotaly.test", "password": "demo-password"}).encode(),
        headers={"Content-Type": "application/json"}, method="POST")
    token = json.load(urllib.request.urlopen(login))["token"]
    skills = call(base, token, "GET", "/api/skills")
    types = call(base, token, "GET", "/api/service-types")
    policy = call(base, token, "GET", "/api/settings/shift-policy")
    mobile = call(base, token, "GET", "/api/settings/mobile")
    today = date.today().isoformat()
    cases = [
        ("baseline GET shift-policy", "GET", "/api/settings/shift-policy", None),
        ("bulk pay-rate adjustment", "POST", "/api/pay-rates/bulk?dry_run=true",
         {"skill_id": skills[0]["id"], "delta": 1.25, "effective_date": today}),
        ("shift policy (cutoffs 1 week)", "PUT", "/api/settings/shift-policy?dry_run=true",
         dict(policy, cancel_cutoff_minutes=10080, edit_cutoff_minutes=600, late_threshold_minutes=5)),
        ("work settings", "PUT", "/api/settings/work-settings?dry_run=true",
         {"weekly_hours_limit": 20, "overtime_multiplier": 1.5, "breaks_enabled": True}),
        ("mobile settings", "PUT", "/api/settings/mobile?dry_run=true",
         dict(mobile, geofence_enabled=not mobile["geofence_enabled"])),
        ("organisation zone", "PUT", "/api/settings/timezone?dry_run=true", {"timezone": "Europe/Paris"}),
        ("billing rate", "POST", "/api/billing-rates?dry_run=true",
         {"service_type_id": types[0]["id"], "client_id": None, "rate": 61.5, "effective_date": today}),
    ]
    base_p50 = base_p99 = None
    for label, method, path, body in cases:
        p50, p99, answer = timed(base, token, method, path, body, n)
        if base_p50 is None:
            base_p50, base_p99 = p50, p99
        summary = answer.get("summary", "") if isinstance(answer, dict) else ""
        print(f"  {label:32s} p50 {p50:8.1f} ms  p99 {p99:8.1f} ms   "
              f"(baseline p50 {base_p50:.1f} ms, p99 {base_p99:.1f} ms)  {summary[:90]}")


if __name__ == "__main__":
    main()
