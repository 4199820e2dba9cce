#!/usr/bin/env python3
"""Fills the week the schedule opens on (today and the six days after) of the demo
organisation of a service database up to a number of shifts, spread over its active staff
with one in ten left open: the week board of a large organisation.

Usage: seed_week.py DB_PATH [SHIFTS]   (default 2000) -> prints the shifts in that week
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
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    # The audit triggers ask the service's connection who is writing: a seed is nobody's change.
    for name, value in (("rotaly_quiet", 1), ("rotaly_actor_id", None), ("rotaly_actor_name", None),
                        ("rotaly_write_id", None)):
        db.create_function(name, 0, lambda v=value: v)
    rng = random.Random(20261215)
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    staff = [r[0] for r in db.execute("SELECT id FROM staff WHERE org_id = ? AND active = 1", (org_id,))]
    locations = [r[0] for r in db.execute("SELECT id FROM locations WHERE org_id = ?", (org_id,))]
    types = [r[0] for r in db.execute("SELECT id FROM service_types WHERE org_id = ?", (org_id,))]
    clients = [r[0] for r in db.execute("SELECT id FROM clients WHERE org_id = ?", (org_id,))]
    now = datetime.now(timezone.utc)
    first_day = now.replace(hour=0, minute=0, second=0, microsecond=0)
    week_from, week_to = iso(first_day), iso(first_day + timedelta(days=7))
    count = lambda: db.execute(
        "SELECT COUNT(*) FROM shifts WHERE org_id = ? AND start_at >= ? AND start_at < ?",
        (org_id, week_from, week_to)).fetchone()[0]
    created = iso(now)
    shifts, assignments = [], []
    for i in range(max(0, wanted - count())):
        # Starts between 06:00 and 17:45, so every shift stays on its day in the organisation's zone.
        start = first_day + timedelta(days=i % 7, minutes=6 * 60 + rng.randrange(48) * 15)
        end = start + timedelta(minutes=120 + rng.randrange(24) * 15)
        sid = str(uuid.uuid4())
        status = rng.choice(["published", "published", "draft"])
        shifts.append((sid, org_id, iso(start), iso(end), status, rng.choice(clients) if clients else None,
                       rng.choice(types) if types else None, rng.choice(locations) if locations else None,
                       created, created))
        if i % 10 != 0:
            assignments.append((str(uuid.uuid4()), org_id, sid, staff[i % len(staff)], created))
    db.executemany(
        "INSERT INTO shifts (id, org_id, start_at, end_at, status, client_id, service_type_id, location_id, "
        "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)", shifts)
    db.executemany(
        "INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) VALUES (?,?,?,?,?)", assignments)
    db.commit()
    print(count())


if __name__ == "__main__":
    main()
