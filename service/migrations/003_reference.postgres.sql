-- Reference records shared by every screen: skills, staff, clients, locations, service types.
-- PostgreSQL form: skill names are unique per organisation through an index on lower(name).

CREATE TABLE skills (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  name        TEXT NOT NULL,
  created_at  TEXT NOT NULL
);
CREATE UNIQUE INDEX skills_org_name ON skills (org_id, lower(name));

CREATE TABLE staff (
  id               TEXT PRIMARY KEY,
  org_id           TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  full_name        TEXT NOT NULL,
  email            TEXT,
  phone            TEXT,
  employment_type  TEXT,
  active           BIGINT NOT NULL DEFAULT 1,
  user_id          TEXT,
  created_at       TEXT NOT NULL,
  updated_at       TEXT NOT NULL
);
CREATE INDEX staff_org ON staff(org_id, full_name);

CREATE TABLE staff_skills (
  org_id    TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id  TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  skill_id  TEXT NOT NULL REFERENCES skills(id) ON DELETE CASCADE,
  PRIMARY KEY (staff_id, skill_id)
);
CREATE INDEX staff_skills_org ON staff_skills(org_id);

CREATE TABLE clients (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  full_name   TEXT NOT NULL,
  email       TEXT,
  phone       TEXT,
  address     TEXT,
  notes       TEXT,
  active      BIGINT NOT NULL DEFAULT 1,
  created_at  TEXT NOT NULL,
  updated_at  TEXT NOT NULL
);
CREATE INDEX clients_org ON clients(org_id, full_name);

CREATE TABLE locations (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  name        TEXT NOT NULL,
  address     TEXT,
  timezone    TEXT,
  latitude    DOUBLE PRECISION,
  longitude   DOUBLE PRECISION,
  active      BIGINT NOT NULL DEFAULT 1,
  created_at  TEXT NOT NULL
);
CREATE INDEX locations_org ON locations(org_id, name);

CREATE TABLE service_types (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  name        TEXT NOT NULL,
  color       TEXT,
  active      BIGINT NOT NULL DEFAULT 1,
  created_at  TEXT NOT NULL
);
CREATE INDEX service_types_org ON service_types(org_id, name);

CREATE TABLE service_type_skills (
  org_id           TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  service_type_id  TEXT NOT NULL REFERENCES service_types(id) ON DELETE CASCADE,
  skill_id         TEXT NOT NULL REFERENCES skills(id) ON DELETE CASCADE,
  PRIMARY KEY (service_type_id, skill_id)
);
