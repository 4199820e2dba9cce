#!/usr/bin/env python3
"""Picks the staff member of the demo organisation who holds the most shifts in the next 28
days, and gives them weekday availability so that their evening and weekend shifts clash.

Usage: pick_people.py DB_PATH   (prints "staff_id shifts_next_28_days")
"""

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
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    now = datetime.now(timezone.utc)
    staff_id, count = db.execute(
        "SELECT a.staff_id, COUNT(*) FROM shift_assignments a JOIN shifts s ON s.id = a.shift_id "
        "WHERE a.org_id = ? AND s.start_at >= ? AND s.start_at < ? AND s.status IN "
        "('draft', 'published') GROUP BY a.staff_id ORDER BY COUNT(*) DESC, a.staff_id LIMIT 1",
        (org_id, iso(now), iso(now + timedelta(days=28)))).fetchone()
    db.execute("DELETE FROM availability_windows WHERE org_id = ? AND staff_id = ?", (org_id, staff_id))
    for day in range(5):
        db.execute(
            "INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, end_time) "
            "VALUES (?, ?, ?, ?, '09:00:00', '15:00:00')",
            (str(uuid.uuid4()), org_id, staff_id, day))
    db.commit()
    print(staff_id, count)


if __name__ == "__main__":
    main()
