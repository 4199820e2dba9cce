#!/usr/bin/env python3
"""Adds a year of punches to the demo organisation: a clock-in and a clock-out (a break in
every fifth) on every ended shift somebody was assigned to, all from phones.

Usage: seed_punches.py DB_PATH   (prints the number of punches added)
"""

import random
import sqlite3
import sys
import uuid
from datetime import datetime, timedelta, timezone


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def parse(s):
    return datetime.strptime(s, "%Y-%m-%dT%H:%M:%S.000Z").replace(tzinfo=timezone.utc)


def main():
    db = sqlite3.connect(sys.argv[1])
    # The audit triggers ask the service's connection who is writing: a seed is nobody's change.
    for name, value in (("rotaly_quiet", 1), ("rotaly_actor_id", None), ("rotaly_actor_name", None),
                        ("rotaly_write_id", None)):
        db.create_function(name, 0, lambda v=value: v)
    rng = random.Random(20250301)
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    now = datetime.now(timezone.utc)
    rows = db.execute(
        "SELECT s.id, a.staff_id, s.start_at, s.end_at FROM shifts s JOIN shift_assignments a "
        "ON a.shift_id = s.id WHERE s.org_id = ? AND s.end_at < ? AND s.status IN "
        "('published', 'completed') AND NOT EXISTS (SELECT 1 FROM clock_events c WHERE "
        "c.shift_id = s.id AND c.staff_id = a.staff_id) ORDER BY s.start_at",
        (org_id, iso(now - timedelta(hours=1)))).fetchall()
    punches, done = [], []
    for i, (shift_id, staff_id, start, end) in enumerate(rows):
        t_in = parse(start) + timedelta(minutes=rng.randint(-5, 8))
        t_out = parse(end) + timedelta(minutes=rng.randint(-5, 10))
        kinds = [("clock_in", t_in)]
        if i % 5 == 0:
            mid = t_in + (t_out - t_in) / 2
            kinds += [("break_start", mid), ("break_end", mid + timedelta(minutes=20))]
        kinds.append(("clock_out", t_out))
        for kind, t in kinds:
            punches.append((str(uuid.uuid4()), org_id, shift_id, staff_id, kind, iso(t), "mobile",
                            "bench-phone", iso(t)))
        done.append((shift_id,))
    db.executemany(
        "INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
        "source, device_id, created_at) VALUES (?,?,?,?,?,?,?,?,?)", punches)
    db.executemany("UPDATE shifts SET status = 'completed' WHERE id = ?", done)
    db.commit()
    print(len(punches))


if __name__ == "__main__":
    main()
