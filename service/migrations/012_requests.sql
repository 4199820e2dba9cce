-- Open-shift claims and time-off requests, as far as the scheduling rules read them.

CREATE TABLE open_shift_claims (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id    TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  staff_id    TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  note        TEXT,
  status      TEXT NOT NULL DEFAULT 'pending'
                CHECK (status IN ('pending', 'approved', 'declined', 'cancelled', 'expired')),
  created_at  TEXT NOT NULL,
  decided_at  TEXT,
  decided_by  TEXT
);
CREATE INDEX open_shift_claims_shift ON open_shift_claims(shift_id, status);

CREATE TABLE time_off_requests (
  id            TEXT PRIMARY KEY,
  org_id        TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id      TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  start_date    TEXT NOT NULL,                     -- whole days in the organisation's zone
  end_date      TEXT NOT NULL,
  kind          TEXT NOT NULL CHECK (kind IN ('vacation', 'sick', 'personal', 'other')),
  reason        TEXT,
  status        TEXT NOT NULL DEFAULT 'pending'
                  CHECK (status IN ('pending', 'approved', 'declined', 'cancelled')),
  manager_note  TEXT,
  created_at    TEXT NOT NULL,
  decided_at    TEXT,
  decided_by    TEXT
);
CREATE INDEX time_off_staff ON time_off_requests(org_id, staff_id, status);
