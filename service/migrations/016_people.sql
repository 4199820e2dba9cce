-- Staff mobile logins, invitations of existing accounts, and one pay rate per person, skill
-- and date.

-- A mobile login is an account of role 'staff': it signs in to the mobile app only. SQLite
-- cannot alter a CHECK constraint, and rebuilding `users` would cascade into every table that
-- references it, so the stored definition is widened in place; the DDL below changes the
-- schema cookie, so every open connection reloads it.
PRAGMA writable_schema = ON;
UPDATE sqlite_schema
   SET sql = replace(sql, '''scheduler'', ''office_user'')', '''scheduler'', ''office_user'', ''staff'')')
 WHERE type = 'table' AND name = 'users';
PRAGMA writable_schema = RESET;

-- A staff session signs in to one workplace as one staff record; office sessions have none.
ALTER TABLE sessions ADD COLUMN staff_id TEXT;

-- An account is linked to at most one staff record per organisation.
CREATE UNIQUE INDEX staff_user ON staff(org_id, user_id) WHERE user_id IS NOT NULL;

-- The same person, skill and date replaces the earlier rate: keep the newest row of each.
DELETE FROM pay_rates WHERE EXISTS (
  SELECT 1 FROM pay_rates p
   WHERE p.org_id = pay_rates.org_id AND p.staff_id = pay_rates.staff_id
     AND p.skill_id = pay_rates.skill_id AND p.effective_date = pay_rates.effective_date
     AND (p.created_at > pay_rates.created_at
          OR (p.created_at = pay_rates.created_at AND p.id > pay_rates.id)));
CREATE UNIQUE INDEX pay_rates_key ON pay_rates(org_id, staff_id, skill_id, effective_date);

-- Invitations of an existing account to a staff record here; pending until accepted in the
-- mobile app (the row is then removed), revoked (removed) or replaced by a newer one.
CREATE TABLE org_invites (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  staff_id    TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  user_id     TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  email       TEXT NOT NULL,
  code_hash   TEXT NOT NULL,
  invited_by  TEXT,
  created_at  TEXT NOT NULL,
  expires_at  TEXT NOT NULL
);
CREATE INDEX org_invites_org ON org_invites(org_id, created_at);
CREATE INDEX org_invites_user ON org_invites(user_id);

CREATE TRIGGER org_invites_version_insert AFTER INSERT ON org_invites BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER org_invites_version_update AFTER UPDATE ON org_invites BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER org_invites_version_delete AFTER DELETE ON org_invites BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;
