-- The organisation's role matrix. A missing pair is not granted; the owner's column is
-- never read (the owner holds every permission).
CREATE TABLE role_permissions (
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  role        TEXT NOT NULL CHECK (role IN ('manager', 'scheduler', 'office_user')),
  permission  TEXT NOT NULL,
  granted     BIGINT NOT NULL,
  PRIMARY KEY (org_id, role, permission)
);
