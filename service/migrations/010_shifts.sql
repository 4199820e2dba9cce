-- Shifts, repeating series, assignments, split-shift segments and background jobs.
-- Instants are UTC text (2025-03-01T09:00:00.000Z), dates YYYY-MM-DD, times of day HH:MM:SS.

-- A repeating series: the template every occurrence is generated from. Occurrences are
-- planned on local dates in the shift's zone (the location's, else the organisation's).
CREATE TABLE shift_series (
  id                 TEXT PRIMARY KEY,
  org_id             TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  rrule              TEXT NOT NULL,
  anchor_date        TEXT NOT NULL,            -- first date the rule may select
  start_time         TEXT NOT NULL,
  end_time           TEXT NOT NULL,            -- at or before start_time: next day
  day_offset         BIGINT NOT NULL DEFAULT 0, -- days occurrences were moved from their rule date
  min_staff          BIGINT NOT NULL DEFAULT 1,
  client_id          TEXT,
  service_type_id    TEXT,
  location_id        TEXT,
  notes              TEXT,
  break_minutes      BIGINT,
  publish            BIGINT NOT NULL DEFAULT 0,
  segments           TEXT NOT NULL DEFAULT '[]', -- JSON list of {service_type_id,start_time,end_time}
  generated_through  TEXT,                      -- last local rule date generated so far
  created_by         TEXT,
  created_at         TEXT NOT NULL,
  updated_at         TEXT NOT NULL
);
CREATE INDEX shift_series_org ON shift_series(org_id);

CREATE TABLE shifts (
  id                   TEXT PRIMARY KEY,
  org_id               TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  series_id            TEXT REFERENCES shift_series(id) ON DELETE SET NULL,
  occurrence_date      TEXT,                    -- the rule date that generated it (series only)
  start_at             TEXT NOT NULL,
  end_at               TEXT NOT NULL,
  status               TEXT NOT NULL DEFAULT 'draft'
                         CHECK (status IN ('draft', 'published', 'in_progress', 'completed', 'missed', 'cancelled')),
  client_id            TEXT,
  service_type_id      TEXT,
  location_id          TEXT,
  notes                TEXT,
  break_minutes        BIGINT,
  open_for_pickup      BIGINT NOT NULL DEFAULT 0,
  cancellation_reason  TEXT,
  payroll_approved     BIGINT NOT NULL DEFAULT 0,
  billing_approved     BIGINT NOT NULL DEFAULT 0,
  payroll_approved_by  TEXT,
  billing_approved_by  TEXT,
  created_at           TEXT NOT NULL,
  updated_at           TEXT NOT NULL,
  UNIQUE (series_id, occurrence_date)
);
CREATE INDEX shifts_org_start ON shifts(org_id, start_at);
CREATE INDEX shifts_series ON shifts(series_id, start_at);
CREATE INDEX shifts_client ON shifts(org_id, client_id, start_at);
CREATE INDEX shifts_status_end ON shifts(status, end_at);

CREATE TABLE shift_assignments (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id    TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  staff_id    TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  created_at  TEXT NOT NULL,
  UNIQUE (shift_id, staff_id)
);
CREATE INDEX shift_assignments_staff ON shift_assignments(org_id, staff_id);

-- The contiguous service portions of a split shift; none, or two or more covering it.
CREATE TABLE shift_segments (
  id               TEXT PRIMARY KEY,
  org_id           TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id         TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  service_type_id  TEXT NOT NULL,
  start_at         TEXT NOT NULL,
  end_at           TEXT NOT NULL
);
CREATE INDEX shift_segments_shift ON shift_segments(shift_id, start_at);

-- Background work the interface follows by id (series generation).
CREATE TABLE jobs (
  id           TEXT PRIMARY KEY,
  org_id       TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  kind         TEXT NOT NULL,
  status       TEXT NOT NULL DEFAULT 'running',   -- 'running', 'completed', 'failed'
  subject_id   TEXT,
  error        TEXT,
  created_by   TEXT,
  created_at   TEXT NOT NULL,
  finished_at  TEXT
);
