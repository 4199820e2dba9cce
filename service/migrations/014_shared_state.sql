-- State that several service instances over one database must agree on.

-- Background tasks that one instance at a time may run (the minute tick's tasks); the holder
-- renews its lease each run and another instance takes over once it has run out.
CREATE TABLE task_leases (
  name        TEXT PRIMARY KEY,
  owner       TEXT NOT NULL,
  expires_at  TEXT NOT NULL
);

-- Failed sign-ins per account ('account:' + e-mail) and per client address ('address:' + IP)
-- in the current window.
CREATE TABLE login_failures (
  key           TEXT PRIMARY KEY,
  failures      BIGINT NOT NULL,
  window_start  TEXT NOT NULL
);
CREATE INDEX login_failures_window ON login_failures(window_start);

-- The instance running a job holds its lease; a job whose lease ran out lost its instance and
-- is taken over.
ALTER TABLE jobs ADD COLUMN lease_owner TEXT;
ALTER TABLE jobs ADD COLUMN lease_expires_at TEXT;
CREATE INDEX jobs_running ON jobs(status, created_at);
