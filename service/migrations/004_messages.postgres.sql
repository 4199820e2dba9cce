-- In-app notifications for office users and support tickets sent to the operator.
-- PostgreSQL form: a `rowid` column keeps insertion order, as SQLite's own rowid does.

CREATE TABLE notifications (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title       TEXT NOT NULL,
  body        TEXT NOT NULL,
  created_at  TEXT NOT NULL,
  read_at     TEXT,
  rowid       BIGSERIAL
);
CREATE INDEX notifications_user ON notifications(org_id, user_id, created_at);

CREATE TABLE support_tickets (
  id            TEXT PRIMARY KEY,
  org_id        TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id       TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  sender_name   TEXT NOT NULL,
  sender_email  TEXT NOT NULL,
  org_name      TEXT NOT NULL,
  role          TEXT NOT NULL,
  subject       TEXT NOT NULL,
  message       TEXT NOT NULL,
  context       TEXT NOT NULL,
  status        TEXT NOT NULL DEFAULT 'open',
  rowid         BIGSERIAL,
  created_at    TEXT NOT NULL
);
CREATE INDEX support_tickets_org ON support_tickets(org_id, created_at);
