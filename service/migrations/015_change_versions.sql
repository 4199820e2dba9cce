-- A version per organisation that changes in the same transaction as every change to the
-- organisation's schedule data, so reads can answer "not modified" to a caller whose copy is
-- current (ETag / If-None-Match). Triggers keep it; a new table of schedule data adds its
-- three triggers here too (the service tests list the tables that go without).
CREATE TABLE org_versions (
  org_id   TEXT PRIMARY KEY REFERENCES organisations(id) ON DELETE CASCADE,
  version  BIGINT NOT NULL DEFAULT 0
);
INSERT INTO org_versions (org_id, version) SELECT id, 0 FROM organisations;

CREATE TRIGGER organisations_version_insert AFTER INSERT ON organisations BEGIN
  INSERT INTO org_versions (org_id, version) VALUES (NEW.id, 0);
END;
CREATE TRIGGER organisations_version_update AFTER UPDATE ON organisations BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.id;
END;

CREATE TRIGGER org_settings_version_insert AFTER INSERT ON org_settings BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER org_settings_version_update AFTER UPDATE ON org_settings BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER org_settings_version_delete AFTER DELETE ON org_settings BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER users_version_insert AFTER INSERT ON users BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER users_version_update AFTER UPDATE ON users BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER users_version_delete AFTER DELETE ON users BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER role_permissions_version_insert AFTER INSERT ON role_permissions BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER role_permissions_version_update AFTER UPDATE ON role_permissions BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER role_permissions_version_delete AFTER DELETE ON role_permissions BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER skills_version_insert AFTER INSERT ON skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER skills_version_update AFTER UPDATE ON skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER skills_version_delete AFTER DELETE ON skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER staff_version_insert AFTER INSERT ON staff BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER staff_version_update AFTER UPDATE ON staff BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER staff_version_delete AFTER DELETE ON staff BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER staff_skills_version_insert AFTER INSERT ON staff_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER staff_skills_version_update AFTER UPDATE ON staff_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER staff_skills_version_delete AFTER DELETE ON staff_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER clients_version_insert AFTER INSERT ON clients BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER clients_version_update AFTER UPDATE ON clients BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER clients_version_delete AFTER DELETE ON clients BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER locations_version_insert AFTER INSERT ON locations BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER locations_version_update AFTER UPDATE ON locations BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER locations_version_delete AFTER DELETE ON locations BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER service_types_version_insert AFTER INSERT ON service_types BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER service_types_version_update AFTER UPDATE ON service_types BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER service_types_version_delete AFTER DELETE ON service_types BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER service_type_skills_version_insert AFTER INSERT ON service_type_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER service_type_skills_version_update AFTER UPDATE ON service_type_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER service_type_skills_version_delete AFTER DELETE ON service_type_skills BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER shift_series_version_insert AFTER INSERT ON shift_series BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_series_version_update AFTER UPDATE ON shift_series BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_series_version_delete AFTER DELETE ON shift_series BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER shifts_version_insert AFTER INSERT ON shifts BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shifts_version_update AFTER UPDATE ON shifts BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shifts_version_delete AFTER DELETE ON shifts BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER shift_assignments_version_insert AFTER INSERT ON shift_assignments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_assignments_version_update AFTER UPDATE ON shift_assignments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_assignments_version_delete AFTER DELETE ON shift_assignments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER shift_segments_version_insert AFTER INSERT ON shift_segments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_segments_version_update AFTER UPDATE ON shift_segments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER shift_segments_version_delete AFTER DELETE ON shift_segments BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER clock_events_version_insert AFTER INSERT ON clock_events BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER clock_events_version_update AFTER UPDATE ON clock_events BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER clock_events_version_delete AFTER DELETE ON clock_events BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER no_show_flags_version_insert AFTER INSERT ON no_show_flags BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER no_show_flags_version_update AFTER UPDATE ON no_show_flags BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER no_show_flags_version_delete AFTER DELETE ON no_show_flags BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER open_shift_claims_version_insert AFTER INSERT ON open_shift_claims BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER open_shift_claims_version_update AFTER UPDATE ON open_shift_claims BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER open_shift_claims_version_delete AFTER DELETE ON open_shift_claims BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER time_off_requests_version_insert AFTER INSERT ON time_off_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER time_off_requests_version_update AFTER UPDATE ON time_off_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER time_off_requests_version_delete AFTER DELETE ON time_off_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER pay_rates_version_insert AFTER INSERT ON pay_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER pay_rates_version_update AFTER UPDATE ON pay_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER pay_rates_version_delete AFTER DELETE ON pay_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER billing_rates_version_insert AFTER INSERT ON billing_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER billing_rates_version_update AFTER UPDATE ON billing_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER billing_rates_version_delete AFTER DELETE ON billing_rates BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;

CREATE TRIGGER availability_windows_version_insert AFTER INSERT ON availability_windows BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER availability_windows_version_update AFTER UPDATE ON availability_windows BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER availability_windows_version_delete AFTER DELETE ON availability_windows BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;
