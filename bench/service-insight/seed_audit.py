#!/usr/bin/env python3
"""Adds a year of audit entries to the demo organisation of a service database: an entry for
every shift's creation and one more change for about half of them, spread over the year
before each shift, by the demo's office users or the service.

Usage: seed_audit.py DB_PATH
"""

import json
import random
import sqlite3
import sys
import uuid
from datetime import datetime, timedelta


def main():
    db = sqlite3.connect(sys.argv[1])
    rng = random.Random(20250302)
    org_id = db.execute("SELECT id FROM organisations ORDER BY rowid LIMIT 1").fetchone()[0]
    actors = [(r[0], r[1]) for r in db.execute(
        "SELECT id, full_name FROM users WHERE org_id = ? AND role <> 'staff'", (org_id,))] + [(None, None)]
    rows = []
    for sid, start, end, status in db.execute(
            "SELECT id, start_at, end_at, status FROM shifts WHERE org_id = ?", (org_id,)):
        t = datetime.strptime(start[:19], "%Y-%m-%dT%H:%M:%S")
        data = json.dumps({"start_at": start, "end_at": end, "status": "draft"})
        made = t - timedelta(days=rng.randint(1, 30), minutes=rng.randint(0, 1440))
        who = rng.choice(actors)
        rows.append((str(uuid.uuid4()), org_id, who[0], who[1], "created", "shifts", sid, None, data,
                     made.strftime("%Y-%m-%dT%H:%M:%S.000Z")))
        if rng.random() < 0.5:
            who = rng.choice(actors)
            changed = made + timedelta(minutes=rng.randint(10, 20000))
            after = json.dumps({"start_at": start, "end_at": end, "status": status})
            action = "published" if status != "draft" else "updated"
            rows.append((str(uuid.uuid4()), org_id, who[0], who[1], action, "shifts", sid, data, after,
                         changed.strftime("%Y-%m-%dT%H:%M:%S.000Z")))
    db.executemany(
        "INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id, "
        "before_data, after_data, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)", rows)
    db.commit()
    print(len(rows))


if __name__ == "__main__":
    main()
