#!/usr/bin/env python3
"""Adds a year of shifts (six months back, six ahead) to the demo organisation of a service
database, staffed across all its active staff: about four shifts per person per week.

Usage: seed_year.py DB_PATH
"""

import random
import sqlite3
import sys
import uuid
from datetime import datetime, timedelta, timezone


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def main():
    db = sqlite3.connect(sys.argv[1])
    # The audit triggers ask the service's connection who is writing: a seed is nobody's change.
    for name, value in (("rotaly_quiet", 1), ("rotaly_actor_id", None), ("rotaly_actor_name", None),
                        ("rotaly_write_id", None)):
        db.create_function(name, 0, lambda v=value: v)
    rng = random.Random(20250301)
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    staff = [r[0] for r in db.execute("SELECT id FROM staff WHERE org_id = ? AND active = 1", (org_id,))]
    locations = [r[0] for r in db.execute("SELECT id FROM locations WHERE org_id = ?", (org_id,))]
    types = [r[0] for r in db.execute("SELECT id FROM service_types WHERE org_id = ?", (org_id,))]
    clients = [r[0] for r in db.execute("SELECT id FROM clients WHERE org_id = ?", (org_id,))]
    now = datetime.now(timezone.utc).replace(minute=0, second=0, microsecond=0)
    first_day = (now - timedelta(days=182)).replace(hour=0)
    created = iso(now)
    shifts, assignments = [], []
    for day in range(365):
        base = first_day + timedelta(days=day)
        for person in staff:
            if rng.random() > 4 / 7:
                continue
            start = base + timedelta(hours=rng.randint(6, 16))
            end = start + timedelta(hours=rng.randint(3, 8))
            sid = str(uuid.uuid4())
            status = "completed" if end < now else rng.choice(["published", "published", "draft"])
            shifts.append((sid, org_id, iso(start), iso(end), status, rng.choice(clients), rng.choice(types),
                           rng.choice(locations), created, created))
            assignments.append((str(uuid.uuid4()), org_id, sid, person, created))
    db.executemany(
        "INSERT INTO shifts (id, org_id, start_at, end_at, status, client_id, service_type_id, location_id, "
        "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)", shifts)
    db.executemany(
        "INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) VALUES (?,?,?,?,?)", assignments)
    db.commit()
    total = db.execute("SELECT COUNT(*) FROM shifts").fetchone()[0]
    print(f"added {len(shifts)} shifts for {len(staff)} active staff; {total} shifts in the database")


if __name__ == "__main__":
    main()
