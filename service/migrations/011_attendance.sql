-- Clock events recorded against shifts, and no-show flags (automatic or by hand).

CREATE TABLE clock_events (
  id                    TEXT PRIMARY KEY,
  org_id                TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id              TEXT REFERENCES shifts(id) ON DELETE SET NULL,
  staff_id              TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  event_type            TEXT NOT NULL,             -- clock_in, break_start, break_end, clock_out
  occurred_at           TEXT NOT NULL,
  original_occurred_at  TEXT,
  is_adjusted           BIGINT NOT NULL DEFAULT 0,
  adjusted_by           TEXT,                      -- users.id
  source                TEXT NOT NULL DEFAULT 'manual',
  device_event_id       TEXT,                      -- the phone's key for offline uploads
  latitude              DOUBLE PRECISION,
  longitude             DOUBLE PRECISION,
  created_at            TEXT NOT NULL,
  UNIQUE (org_id, device_event_id)
);
CREATE INDEX clock_events_shift ON clock_events(shift_id, occurred_at);
CREATE INDEX clock_events_staff ON clock_events(org_id, staff_id, occurred_at);

CREATE TABLE no_show_flags (
  id                  TEXT PRIMARY KEY,
  org_id              TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id            TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  staff_id            TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  source              TEXT NOT NULL,               -- 'auto' or 'manual'
  note                TEXT,
  flagged_by          TEXT,
  flagged_at          TEXT NOT NULL,
  staff_responded_at  TEXT,
  staff_reason_code   TEXT,
  staff_reason        TEXT,
  resolution          TEXT NOT NULL DEFAULT 'pending'
                        CHECK (resolution IN ('pending', 'unexcused', 'excused', 'worked')),
  resolved_by         TEXT,
  resolved_at         TEXT,
  resolution_note     TEXT,
  UNIQUE (shift_id, staff_id)
);
CREATE INDEX no_show_flags_org ON no_show_flags(org_id, flagged_at);
