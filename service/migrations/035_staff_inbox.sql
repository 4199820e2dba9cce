-- The notification list of staff members, read on the staff page: decisions on their
-- requests, offers from colleagues, shift alerts. `kind` says which rule wrote it; `shift_id`
-- points at the shift it is about, when there is one.
CREATE TABLE staff_notifications (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id    TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  kind        TEXT NOT NULL,
  title       TEXT NOT NULL,
  body        TEXT NOT NULL,
  shift_id    TEXT,
  created_at  TEXT NOT NULL,
  read_at     TEXT
);
CREATE INDEX staff_notifications_staff ON staff_notifications(org_id, staff_id, created_at);
