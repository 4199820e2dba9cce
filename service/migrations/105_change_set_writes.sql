-- The write transactions of a person's bulk change: the audit entries a transaction wrote
-- (audit_log.write_id) belong to the change set it journalled into, so the audit log can
-- offer to undo them.
CREATE TABLE change_set_writes (
  org_id    TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  write_id  TEXT NOT NULL,
  set_id    TEXT NOT NULL REFERENCES change_sets(id) ON DELETE CASCADE,
  PRIMARY KEY (org_id, write_id)
);
CREATE INDEX change_set_writes_set ON change_set_writes(set_id);
