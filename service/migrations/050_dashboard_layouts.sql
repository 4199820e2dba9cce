-- Each office user's dashboard arrangement: the list of placed widgets exactly as the
-- interface sent it (JSON text), one row per user. A personal preference, not schedule data,
-- so it carries no version triggers and is not audited.
CREATE TABLE dashboard_layouts (
  user_id     TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  layout      TEXT NOT NULL,
  updated_at  TEXT NOT NULL
);
CREATE INDEX dashboard_layouts_org ON dashboard_layouts(org_id);
