-- A version per organisation that changes in the same transaction as every change to the
-- organisation's schedule data, so reads can answer "not modified" to a caller whose copy is
-- current (ETag / If-None-Match). PostgreSQL form: one trigger function, a trigger a table. Triggers keep it; a new table of schedule data adds its
-- three triggers here too (the service tests list the tables that go without).
CREATE TABLE org_versions (
  org_id   TEXT PRIMARY KEY REFERENCES organisations(id) ON DELETE CASCADE,
  version  BIGINT NOT NULL DEFAULT 0
);
INSERT INTO org_versions (org_id, version) SELECT id, 0 FROM organisations;

CREATE FUNCTION rotaly_new_org_version() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO org_versions (org_id, version) VALUES (NEW.id, 0) ON CONFLICT DO NOTHING;
  RETURN NULL;
END $$;
-- The version becomes the changing transaction's id: unique to it, and written once per
-- transaction however many rows it changes (a row updated thousands of times in one
-- transaction would leave thousands of dead versions to walk).
CREATE FUNCTION rotaly_bump_org_version() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  org TEXT;
  tx BIGINT := txid_current();
BEGIN
  IF TG_TABLE_NAME = 'organisations' THEN
    org := NEW.id;
  ELSIF TG_OP = 'DELETE' THEN
    org := OLD.org_id;
  ELSE
    org := NEW.org_id;
  END IF;
  UPDATE org_versions SET version = tx WHERE org_id = org AND version <> tx;
  RETURN NULL;
END $$;
CREATE TRIGGER organisations_version_insert AFTER INSERT ON organisations
  FOR EACH ROW EXECUTE FUNCTION rotaly_new_org_version();
CREATE TRIGGER organisations_version_update AFTER UPDATE ON organisations
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER org_settings_version AFTER INSERT OR UPDATE OR DELETE ON org_settings
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER users_version AFTER INSERT OR UPDATE OR DELETE ON users
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER role_permissions_version AFTER INSERT OR UPDATE OR DELETE ON role_permissions
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER skills_version AFTER INSERT OR UPDATE OR DELETE ON skills
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER staff_version AFTER INSERT OR UPDATE OR DELETE ON staff
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER staff_skills_version AFTER INSERT OR UPDATE OR DELETE ON staff_skills
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER clients_version AFTER INSERT OR UPDATE OR DELETE ON clients
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER locations_version AFTER INSERT OR UPDATE OR DELETE ON locations
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER service_types_version AFTER INSERT OR UPDATE OR DELETE ON service_types
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER service_type_skills_version AFTER INSERT OR UPDATE OR DELETE ON service_type_skills
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER shift_series_version AFTER INSERT OR UPDATE OR DELETE ON shift_series
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER shifts_version AFTER INSERT OR UPDATE OR DELETE ON shifts
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER shift_assignments_version AFTER INSERT OR UPDATE OR DELETE ON shift_assignments
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER shift_segments_version AFTER INSERT OR UPDATE OR DELETE ON shift_segments
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER clock_events_version AFTER INSERT OR UPDATE OR DELETE ON clock_events
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER no_show_flags_version AFTER INSERT OR UPDATE OR DELETE ON no_show_flags
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER open_shift_claims_version AFTER INSERT OR UPDATE OR DELETE ON open_shift_claims
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER time_off_requests_version AFTER INSERT OR UPDATE OR DELETE ON time_off_requests
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER pay_rates_version AFTER INSERT OR UPDATE OR DELETE ON pay_rates
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER billing_rates_version AFTER INSERT OR UPDATE OR DELETE ON billing_rates
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
CREATE TRIGGER availability_windows_version AFTER INSERT OR UPDATE OR DELETE ON availability_windows
  FOR EACH ROW EXECUTE FUNCTION rotaly_bump_org_version();
