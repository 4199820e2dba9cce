#!/usr/bin/env python3
"""Latency of address searches on one keep-alive loopback connection.

Usage: searches.py PORT TOKEN ROUNDS
Prints one line per kind: "kind p50_ms p99_ms requests". Kinds: session (GET
/api/auth/session, the HTTP floor), exact (whole names), prefix (name starts) and typo (names
with a typo, found only by the typo pass over every place). Each kind cycles through its texts
ROUNDS times. Loopback only.
"""

import http.client
import statistics
import sys
import time
import urllib.parse

KINDS = {
    "exact": ["London", "Springfield", "Paris", "Zürich", "Buenos Aires", "Saint-Étienne",
              "Springfield, IL", "Portland, Oregon", "Cambridge, UK", "Lagos"],
    "prefix": ["Lond", "Spring", "Manch", "Birming", "San Fr", "Johan", "Frankf", "Melb",
               "Rio de", "Kraków"],
    "typo": ["Pittsbrugh", "Londno", "Filadelphia", "Edinbrugh", "Amsterdma", "Barcelnoa",
             "Copenhagn", "Manchetser", "Brisbnae", "Albuqureque"],
}


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    port, token, rounds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = {"Authorization": f"Bearer {token}"}

    def timed(path):
        began = time.perf_counter()
        conn.request("GET", path, headers=headers)
        res = conn.getresponse()
        body = res.read()
        took = (time.perf_counter() - began) * 1000
        if res.status != 200:
            sys.exit(f"{path}: {res.status} {body[:200]!r}")
        return took

    for _ in range(20):  # warm the connection and the caches
        timed("/api/auth/session")
    paths = {"session": ["/api/auth/session"]}
    for kind, texts in KINDS.items():
        paths[kind] = ["/api/geocode/search?q=" + urllib.parse.quote(t) for t in texts]
    for kind, kind_paths in paths.items():
        times = [timed(p) for _ in range(rounds) for p in kind_paths]
        print(f"{kind} {statistics.median(times):.2f} {percentile(times, 99):.2f} {len(times)}")
    conn.close()


if __name__ == "__main__":
    main()
