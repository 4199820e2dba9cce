-- Operators of the service: platform administrators who belong to no organisation, and
-- their console sessions. Accounts are added only on the command line (--add-admin).
-- A session keeps only a hash of its token, so a copy of the database signs nobody in.

CREATE TABLE operators (
  id             TEXT PRIMARY KEY,
  email          TEXT NOT NULL UNIQUE,
  full_name      TEXT NOT NULL,
  password_hash  TEXT NOT NULL,
  created_at     TEXT NOT NULL
);

CREATE TABLE operator_sessions (
  id           TEXT PRIMARY KEY,
  operator_id  TEXT NOT NULL REFERENCES operators(id) ON DELETE CASCADE,
  token_hash   TEXT NOT NULL UNIQUE,
  created_at   TEXT NOT NULL,
  expires_at   TEXT NOT NULL,
  revoked_at   TEXT
);
CREATE INDEX operator_sessions_operator ON operator_sessions(operator_id);
