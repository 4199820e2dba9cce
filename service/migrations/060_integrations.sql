-- Settings that act on shift events: staff alert timing, automation rules, chat connections,
-- outgoing webhooks, the shift events themselves and their durable deliveries.

-- One row per alert type an organisation has saved; missing types use the built-in defaults.
CREATE TABLE staff_alert_settings (
  org_id          TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  alert_type      TEXT NOT NULL,
  enabled         BIGINT NOT NULL,
  offset_minutes  BIGINT NOT NULL,
  PRIMARY KEY (org_id, alert_type)
);

-- Alerts sent, once per person, shift, alert and moment (the instant the alert is about, so
-- a moved shift is told again). The key holds across ticks, instances and restarts.
CREATE TABLE staff_alerts_sent (
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id    TEXT NOT NULL,
  staff_id    TEXT NOT NULL,
  alert_type  TEXT NOT NULL,
  moment      TEXT NOT NULL,
  sent_at     TEXT NOT NULL,
  PRIMARY KEY (org_id, shift_id, staff_id, alert_type, moment)
);
CREATE INDEX staff_alerts_sent_at ON staff_alerts_sent(sent_at);

-- No row for an organisation: the built-in defaults apply. The first change stores them all.
CREATE TABLE automation_rules (
  org_id   TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  event    TEXT NOT NULL,
  action   TEXT NOT NULL,
  enabled  BIGINT NOT NULL,
  PRIMARY KEY (org_id, event, action)
);

-- Slack and Teams incoming-webhook addresses, sealed (they carry the channel's token).
CREATE TABLE chat_connections (
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  platform    TEXT NOT NULL,
  url_sealed  TEXT NOT NULL,
  created_at  TEXT NOT NULL,
  PRIMARY KEY (org_id, platform)
);

CREATE TABLE webhooks (
  id                 TEXT PRIMARY KEY,
  org_id             TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  url                TEXT NOT NULL,
  secret_sealed      TEXT NOT NULL,
  secret_tail        TEXT NOT NULL,
  old_secret_sealed  TEXT,
  old_secret_until   TEXT,
  events             TEXT NOT NULL,
  active             BIGINT NOT NULL DEFAULT 1,
  created_at         TEXT NOT NULL
);
CREATE INDEX webhooks_org ON webhooks(org_id, created_at);

CREATE TABLE shift_events (
  id            TEXT PRIMARY KEY,
  org_id        TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id      TEXT NOT NULL,
  event         TEXT NOT NULL,
  operation_id  TEXT NOT NULL,
  created_at    TEXT NOT NULL
);
CREATE INDEX shift_events_org ON shift_events(org_id, created_at);

-- One row per message to send: a webhook call, a chat post or a staff mail. The payload is
-- fixed when queued; the worker claims a row by its lease, so one sender has it at a time.
CREATE TABLE deliveries (
  id               TEXT PRIMARY KEY,
  org_id           TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  target           TEXT NOT NULL,             -- webhook, slack, teams, mail
  webhook_id       TEXT,
  event            TEXT NOT NULL,
  event_id         TEXT,
  operation_id     TEXT,
  payload          TEXT NOT NULL,
  status           TEXT NOT NULL,             -- pending, delivered, dead
  attempts         BIGINT NOT NULL DEFAULT 0,
  next_attempt_at  TEXT NOT NULL,
  lease_owner      TEXT,
  lease_until      TEXT,
  last_code        BIGINT,
  last_error       TEXT,
  created_at       TEXT NOT NULL,
  updated_at       TEXT NOT NULL,
  delivered_at     TEXT
);
CREATE INDEX deliveries_due ON deliveries(status, next_attempt_at);
CREATE INDEX deliveries_target ON deliveries(org_id, target, webhook_id, created_at);
CREATE INDEX deliveries_created ON deliveries(created_at);
