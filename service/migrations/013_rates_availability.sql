-- Hourly pay rates (per staff member and skill), billing rates (per service type, optionally
-- per client) and weekly availability windows. Amounts are US dollars per hour.

CREATE TABLE pay_rates (
  id              TEXT PRIMARY KEY,
  org_id          TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id        TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  skill_id        TEXT NOT NULL REFERENCES skills(id) ON DELETE CASCADE,
  rate            DOUBLE PRECISION NOT NULL CHECK (rate >= 0),
  effective_date  TEXT NOT NULL,
  created_at      TEXT NOT NULL
);
CREATE INDEX pay_rates_staff ON pay_rates(org_id, staff_id, skill_id, effective_date);

CREATE TABLE billing_rates (
  id               TEXT PRIMARY KEY,
  org_id           TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  service_type_id  TEXT NOT NULL REFERENCES service_types(id) ON DELETE CASCADE,
  client_id        TEXT REFERENCES clients(id) ON DELETE CASCADE,  -- NULL: default for all clients
  rate             DOUBLE PRECISION NOT NULL CHECK (rate >= 0),
  effective_date   TEXT NOT NULL,
  created_at       TEXT NOT NULL
);
CREATE INDEX billing_rates_type ON billing_rates(org_id, service_type_id, effective_date);

-- Day 0 is Monday, 6 Sunday; times are wall-clock in the shift's zone. An end at or before
-- the start runs past midnight.
CREATE TABLE availability_windows (
  id           TEXT PRIMARY KEY,
  org_id       TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id     TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  day_of_week  BIGINT NOT NULL CHECK (day_of_week BETWEEN 0 AND 6),
  start_time   TEXT NOT NULL,
  end_time     TEXT NOT NULL
);
CREATE INDEX availability_staff ON availability_windows(org_id, staff_id, day_of_week);
