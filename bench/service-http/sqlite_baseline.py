#!/usr/bin/env python3
"""SQLite's own JSON for the rows GET /api/shifts answers: the floor the service is measured
against. Builds the same list with json_group_array over the same range query and prints
"p50_ms rows bytes" of ROUNDS runs.

Usage: sqlite_baseline.py DB_PATH FROM TO [ROUNDS]
"""

import json
import sqlite3
import statistics
import sys
import time
from datetime import datetime, timedelta


def main():
    path, start, end = sys.argv[1], sys.argv[2], sys.argv[3]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    # The service bounds the scan by the longest shift (24 h) the same way.
    lookback = (datetime.strptime(start, "%Y-%m-%dT%H:%M:%S.000Z") - timedelta(hours=24)).strftime(
        "%Y-%m-%dT%H:%M:%S.000Z")
    sql = """
        SELECT json_group_array(json_object(
            'id', id, 'org_id', org_id, 'start_at', start_at, 'end_at', end_at, 'status', status,
            'series_id', series_id, 'client_id', client_id, 'service_type_id', service_type_id,
            'location_id', location_id, 'notes', notes, 'break_minutes', break_minutes,
            'open_for_pickup', json(CASE WHEN open_for_pickup THEN 'true' ELSE 'false' END),
            'cancellation_reason', cancellation_reason))
        FROM (SELECT * FROM shifts WHERE org_id = ?1 AND start_at >= ?4 AND start_at < ?3
              AND end_at > ?2 ORDER BY start_at, id)"""
    times = []
    text = ""
    for _ in range(rounds):
        t0 = time.perf_counter()
        text = db.execute(sql, (org_id, start, end, lookback)).fetchone()[0]
        times.append((time.perf_counter() - t0) * 1000)
    rows = len(json.loads(text))
    print(f"{statistics.median(times):.2f} {rows} {len(text.encode())}")


if __name__ == "__main__":
    main()
