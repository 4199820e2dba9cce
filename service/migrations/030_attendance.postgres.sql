-- Attendance (PostgreSQL form of the triggers): the device a punch came from, the removals of missed-shift flags the tick must
-- respect, and the one audit trail every correction writes to.

-- The phone a punch came from; NULL for a punch entered by a manager ("Manual").
ALTER TABLE clock_events ADD COLUMN device_id TEXT;
-- Who entered a punch by hand (users.id); NULL for the person's own punches.
ALTER TABLE clock_events ADD COLUMN entered_by TEXT;

-- A flag a manager removed: the automatic tick never raises it again for that person and
-- shift (a manager may still flag by hand).
CREATE TABLE no_show_removals (
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id    TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  staff_id    TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  removed_by  TEXT,
  removed_at  TEXT NOT NULL,
  PRIMARY KEY (shift_id, staff_id)
);

-- One row per change: who (actor_id NULL for the service itself), what, on which record,
-- the record before and after (JSON text, NULL for a creation or a removal), and when.
CREATE TABLE audit_log (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  actor_id    TEXT,
  actor_name  TEXT,
  action      TEXT NOT NULL,
  table_name  TEXT NOT NULL,
  record_id   TEXT NOT NULL,
  before_data TEXT,
  after_data  TEXT,
  created_at  TEXT NOT NULL
);
CREATE INDEX audit_log_org ON audit_log(org_id, created_at);
CREATE INDEX audit_log_record ON audit_log(org_id, table_name, record_id);
-- When the demo's live attendance scene (people on the clock now) was last built; a later
-- --demo start renews a stale one.
CREATE TABLE demo_scenes (
  org_id    TEXT PRIMARY KEY REFERENCES organisations(id) ON DELETE CASCADE,
  built_at  TEXT NOT NULL
);
CREATE INDEX clock_events_open ON clock_events(org_id, occurred_at);

CREATE TRIGGER no_show_removals_version AFTER INSERT OR UPDATE OR DELETE ON no_show_removals
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
