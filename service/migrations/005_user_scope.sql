-- An office user may be scoped to one location; NULL means organisation-wide.
ALTER TABLE users ADD COLUMN location_id TEXT REFERENCES locations(id) ON DELETE SET NULL;
