-- Organisations, their office users, sessions, e-mail codes and outgoing mail.
-- PostgreSQL form: a `rowid` column keeps insertion order, as SQLite's own rowid does.
-- Instants are UTC text of the form 2025-03-01T09:00:00.000Z; ids are UUID text.

CREATE TABLE organisations (
  id          TEXT PRIMARY KEY,
  name        TEXT NOT NULL,
  timezone    TEXT NOT NULL DEFAULT 'UTC',
  status      TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'suspended')),
  created_at  TEXT NOT NULL
);

-- One row per organisation: work settings, feature switches, shift policy and mobile settings.
CREATE TABLE org_settings (
  org_id                          TEXT PRIMARY KEY REFERENCES organisations(id) ON DELETE CASCADE,
  weekly_hours_limit              DOUBLE PRECISION    NOT NULL DEFAULT 40,
  overtime_multiplier             DOUBLE PRECISION    NOT NULL DEFAULT 1.5,
  breaks_enabled                  BIGINT NOT NULL DEFAULT 0,
  clients_enabled                 BIGINT NOT NULL DEFAULT 1,
  cancel_cutoff_minutes           BIGINT NOT NULL DEFAULT 0,
  edit_cutoff_minutes             BIGINT NOT NULL DEFAULT 0,
  reassign_cutoff_minutes         BIGINT NOT NULL DEFAULT 0,
  open_shift_auto_approve         BIGINT NOT NULL DEFAULT 0,
  no_show_auto_flag               BIGINT NOT NULL DEFAULT 1,
  no_show_grace_after_end_minutes BIGINT NOT NULL DEFAULT 15,
  late_threshold_minutes          BIGINT NOT NULL DEFAULT 10,
  mobile_clock_enabled            BIGINT NOT NULL DEFAULT 1,
  mobile_availability_enabled     BIGINT NOT NULL DEFAULT 1,
  mobile_time_off_enabled         BIGINT NOT NULL DEFAULT 1,
  geofence_enabled                BIGINT NOT NULL DEFAULT 0,
  geofence_radius_meters          BIGINT NOT NULL DEFAULT 150
);

-- Office users. An e-mail address signs in to exactly one account, so it is unique
-- across organisations (compared in lower case; stored lower case).
CREATE TABLE users (
  id             TEXT PRIMARY KEY,
  org_id         TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  email          TEXT NOT NULL UNIQUE,
  full_name      TEXT NOT NULL,
  role           TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'scheduler', 'office_user')),
  password_hash  TEXT NOT NULL,
  email_verified BIGINT NOT NULL DEFAULT 0,
  active         BIGINT NOT NULL DEFAULT 1,
  created_at     TEXT NOT NULL
);
CREATE INDEX users_org ON users(org_id);

-- Every issued token has a row here so that sign-out can end it before it expires.
CREATE TABLE sessions (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at  TEXT NOT NULL,
  expires_at  TEXT NOT NULL,
  revoked_at  TEXT
);
CREATE INDEX sessions_user ON sessions(user_id);

-- Six-digit codes for e-mail verification and password reset. Only a hash of the code is kept.
CREATE TABLE email_codes (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose     TEXT NOT NULL CHECK (purpose IN ('verify', 'reset')),
  code_hash   TEXT NOT NULL,
  rowid       BIGSERIAL,
  attempts    BIGINT NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL,
  expires_at  TEXT NOT NULL,
  used_at     TEXT
);
CREATE INDEX email_codes_user ON email_codes(user_id, purpose);

-- Mail the service would send. Nothing leaves the machine: people and tests read it here
-- or in the mail log file.
CREATE TABLE outbox (
  id          TEXT PRIMARY KEY,
  org_id      TEXT REFERENCES organisations(id) ON DELETE CASCADE,
  recipient   TEXT NOT NULL,
  subject     TEXT NOT NULL,
  body        TEXT NOT NULL,
  code        TEXT,
  rowid       BIGSERIAL,
  created_at  TEXT NOT NULL
);
