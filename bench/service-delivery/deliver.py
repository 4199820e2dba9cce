#!/usr/bin/env python3
"""Shift events to webhooks on the stand-in receiver, one of them hanging.

Usage: deliver.py SERVICE_URL SINK_URL EVENTS

Signs in as the demo owner, removes the demo's chat connections and webhooks, adds five
webhooks on the sink (/bench/1 … /bench/5, the fifth made to hang 30 s), then publishes
EVENTS one-off shifts one after another (each commit queues one delivery per webhook). Prints
how long the four healthy endpoints took to receive every event, and the time from each
event's commit (its occurred_at) to its receipt at the sink, p50 and p99.
"""
import json
import sys
import time
import urllib.request
from datetime import datetime, timedelta, timezone


def call(method, url, body=None, token=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method)
    req.add_header("Content-Type", "application/json")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(req, timeout=60) as res:
        text = res.read()
        return json.loads(text) if text and res.headers.get_content_type() == "application/json" else None


def parse(ts):
    return datetime.strptime(ts, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=timezone.utc)


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    base, sink, events = sys.argv[1], sys.argv[2], int(sys.argv[3])
    token = call("POST", base + "/api/auth/desktop-login",
                 {"email": "owner@demo.rotaly.test", "password": "demo-password"})["token"]
    for platform in ("slack", "teams"):
        call("DELETE", base + "/api/integrations/" + platform, token=token)
    for w in call("GET", base + "/api/integrations/webhooks", token=token):
        call("DELETE", base + "/api/integrations/webhooks/" + w["id"], token=token)
    for i in range(1, 6):
        call("POST", base + "/api/integrations/webhooks",
             {"url": sink + "/bench/%d" % i, "secret": "bench-secret-%d" % i, "events": []}, token=token)
    call("POST", sink + "/_control", {"path": "/bench/5", "hang": 30})
    call("DELETE", sink + "/_requests")

    start = datetime.now(timezone.utc) + timedelta(days=400)
    began = time.monotonic()
    for i in range(events):
        s = start + timedelta(hours=i)
        call("POST", base + "/api/shifts",
             {"start_at": s.strftime("%Y-%m-%dT%H:00:00.000Z"),
              "end_at": (s + timedelta(minutes=45)).strftime("%Y-%m-%dT%H:%M:00.000Z"),
              "publish": True}, token=token)
    committed = time.monotonic() - began

    healthy = ["/bench/%d" % i for i in range(1, 5)]
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline:
        counts = call("GET", sink + "/_counts")  # cheap: the full list only once, at the end
        if all(counts.get(p, 0) >= events for p in healthy):
            break
        time.sleep(0.5)
    drained = time.monotonic() - began
    got = call("GET", sink + "/_requests")
    lags = []
    for r in got:
        if r["path"] in healthy:
            lags.append((parse(r["at"]) - parse(json.loads(r["body"])["occurred_at"])).total_seconds() * 1000)
    hung = sum(1 for r in got if r["path"] == "/bench/5")
    print("  %d events published in %.1f s (%.1f commits/s); 4 healthy endpoints got %d calls"
          % (events, committed, events / committed, len(lags)))
    print("  drain: every event at every healthy endpoint %.1f s after the first commit" % drained)
    print("  commit to receipt: p50 %.0f ms  p99 %.0f ms  (hanging endpoint reached %d times meanwhile)"
          % (pct(lags, 50), pct(lags, 99), hung))


if __name__ == "__main__":
    main()
