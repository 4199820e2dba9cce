-- The audit trail of every change, written by the database in the changing transaction.
-- Each audited table records one entry per changed record (the first change of a record in
-- a transaction; an explicit entry of the service replaces it) with the allowed columns
-- before and after. Who acted comes from the writing connection (store/actor.hpp): SQLite
-- functions of the connection, PostgreSQL settings local to the transaction. Child rows are
-- entries of their parent: assignments and segments of the shift, skills and availability of
-- the staff member, required skills of the service type. Columns outside a table's list
-- (password hashes, codes, tokens, bookkeeping) are never copied; a password change is an
-- entry without values.

ALTER TABLE audit_log ADD COLUMN write_id TEXT;

CREATE TRIGGER audit_shifts_insert AFTER INSERT ON shifts
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'shifts', NEW.id, NULL, json_object('series_id', NEW.series_id, 'occurrence_date', NEW.occurrence_date, 'start_at', NEW.start_at, 'end_at', NEW.end_at, 'status', NEW.status, 'client_id', NEW.client_id, 'service_type_id', NEW.service_type_id, 'location_id', NEW.location_id, 'notes', NEW.notes, 'break_minutes', NEW.break_minutes, 'open_for_pickup', NEW.open_for_pickup, 'cancellation_reason', NEW.cancellation_reason, 'payroll_approved', NEW.payroll_approved, 'billing_approved', NEW.billing_approved), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shifts_update AFTER UPDATE ON shifts
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.series_id IS NOT NEW.series_id OR OLD.occurrence_date IS NOT NEW.occurrence_date OR OLD.start_at IS NOT NEW.start_at OR OLD.end_at IS NOT NEW.end_at OR OLD.status IS NOT NEW.status OR OLD.client_id IS NOT NEW.client_id OR OLD.service_type_id IS NOT NEW.service_type_id OR OLD.location_id IS NOT NEW.location_id OR OLD.notes IS NOT NEW.notes OR OLD.break_minutes IS NOT NEW.break_minutes OR OLD.open_for_pickup IS NOT NEW.open_for_pickup OR OLD.cancellation_reason IS NOT NEW.cancellation_reason OR OLD.payroll_approved IS NOT NEW.payroll_approved OR OLD.billing_approved IS NOT NEW.billing_approved)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), CASE WHEN NEW.status = 'cancelled' AND OLD.status <> 'cancelled' THEN 'cancelled' WHEN OLD.status = 'draft' AND NEW.status = 'published' THEN 'published' ELSE 'updated' END,
          'shifts', NEW.id, json_object('series_id', OLD.series_id, 'occurrence_date', OLD.occurrence_date, 'start_at', OLD.start_at, 'end_at', OLD.end_at, 'status', OLD.status, 'client_id', OLD.client_id, 'service_type_id', OLD.service_type_id, 'location_id', OLD.location_id, 'notes', OLD.notes, 'break_minutes', OLD.break_minutes, 'open_for_pickup', OLD.open_for_pickup, 'cancellation_reason', OLD.cancellation_reason, 'payroll_approved', OLD.payroll_approved, 'billing_approved', OLD.billing_approved), json_object('series_id', NEW.series_id, 'occurrence_date', NEW.occurrence_date, 'start_at', NEW.start_at, 'end_at', NEW.end_at, 'status', NEW.status, 'client_id', NEW.client_id, 'service_type_id', NEW.service_type_id, 'location_id', NEW.location_id, 'notes', NEW.notes, 'break_minutes', NEW.break_minutes, 'open_for_pickup', NEW.open_for_pickup, 'cancellation_reason', NEW.cancellation_reason, 'payroll_approved', NEW.payroll_approved, 'billing_approved', NEW.billing_approved), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shifts_delete AFTER DELETE ON shifts
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'shifts' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'shifts', OLD.id, json_object('series_id', OLD.series_id, 'occurrence_date', OLD.occurrence_date, 'start_at', OLD.start_at, 'end_at', OLD.end_at, 'status', OLD.status, 'client_id', OLD.client_id, 'service_type_id', OLD.service_type_id, 'location_id', OLD.location_id, 'notes', OLD.notes, 'break_minutes', OLD.break_minutes, 'open_for_pickup', OLD.open_for_pickup, 'cancellation_reason', OLD.cancellation_reason, 'payroll_approved', OLD.payroll_approved, 'billing_approved', OLD.billing_approved), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_assignments_insert AFTER INSERT ON shift_assignments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'staff_assigned',
          'shifts', NEW.shift_id, NULL, json_object('staff_id', NEW.staff_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_assignments_update AFTER UPDATE ON shift_assignments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.staff_id IS NOT NEW.staff_id)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'staff_assigned',
          'shifts', NEW.shift_id, json_object('staff_id', OLD.staff_id), json_object('staff_id', NEW.staff_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_assignments_delete AFTER DELETE ON shift_assignments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'shifts' AND a.record_id = OLD.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'staff_unassigned',
          'shifts', OLD.shift_id, json_object('staff_id', OLD.staff_id), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_segments_insert AFTER INSERT ON shift_segments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'shifts', NEW.shift_id, NULL, json_object('service_type_id', NEW.service_type_id, 'start_at', NEW.start_at, 'end_at', NEW.end_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_segments_update AFTER UPDATE ON shift_segments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shifts' AND a.record_id = NEW.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.service_type_id IS NOT NEW.service_type_id OR OLD.start_at IS NOT NEW.start_at OR OLD.end_at IS NOT NEW.end_at)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'shifts', NEW.shift_id, json_object('service_type_id', OLD.service_type_id, 'start_at', OLD.start_at, 'end_at', OLD.end_at), json_object('service_type_id', NEW.service_type_id, 'start_at', NEW.start_at, 'end_at', NEW.end_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_segments_delete AFTER DELETE ON shift_segments
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'shifts' AND a.record_id = OLD.shift_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'shifts', OLD.shift_id, json_object('service_type_id', OLD.service_type_id, 'start_at', OLD.start_at, 'end_at', OLD.end_at), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_series_insert AFTER INSERT ON shift_series
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shift_series' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'shift_series', NEW.id, NULL, json_object('rrule', NEW.rrule, 'anchor_date', NEW.anchor_date, 'start_time', NEW.start_time, 'end_time', NEW.end_time, 'day_offset', NEW.day_offset, 'min_staff', NEW.min_staff, 'client_id', NEW.client_id, 'service_type_id', NEW.service_type_id, 'location_id', NEW.location_id, 'notes', NEW.notes, 'break_minutes', NEW.break_minutes, 'publish', NEW.publish, 'segments', NEW.segments), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_series_update AFTER UPDATE ON shift_series
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'shift_series' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.rrule IS NOT NEW.rrule OR OLD.anchor_date IS NOT NEW.anchor_date OR OLD.start_time IS NOT NEW.start_time OR OLD.end_time IS NOT NEW.end_time OR OLD.day_offset IS NOT NEW.day_offset OR OLD.min_staff IS NOT NEW.min_staff OR OLD.client_id IS NOT NEW.client_id OR OLD.service_type_id IS NOT NEW.service_type_id OR OLD.location_id IS NOT NEW.location_id OR OLD.notes IS NOT NEW.notes OR OLD.break_minutes IS NOT NEW.break_minutes OR OLD.publish IS NOT NEW.publish OR OLD.segments IS NOT NEW.segments)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'shift_series', NEW.id, json_object('rrule', OLD.rrule, 'anchor_date', OLD.anchor_date, 'start_time', OLD.start_time, 'end_time', OLD.end_time, 'day_offset', OLD.day_offset, 'min_staff', OLD.min_staff, 'client_id', OLD.client_id, 'service_type_id', OLD.service_type_id, 'location_id', OLD.location_id, 'notes', OLD.notes, 'break_minutes', OLD.break_minutes, 'publish', OLD.publish, 'segments', OLD.segments), json_object('rrule', NEW.rrule, 'anchor_date', NEW.anchor_date, 'start_time', NEW.start_time, 'end_time', NEW.end_time, 'day_offset', NEW.day_offset, 'min_staff', NEW.min_staff, 'client_id', NEW.client_id, 'service_type_id', NEW.service_type_id, 'location_id', NEW.location_id, 'notes', NEW.notes, 'break_minutes', NEW.break_minutes, 'publish', NEW.publish, 'segments', NEW.segments), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_shift_series_delete AFTER DELETE ON shift_series
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'shift_series' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'shift_series', OLD.id, json_object('rrule', OLD.rrule, 'anchor_date', OLD.anchor_date, 'start_time', OLD.start_time, 'end_time', OLD.end_time, 'day_offset', OLD.day_offset, 'min_staff', OLD.min_staff, 'client_id', OLD.client_id, 'service_type_id', OLD.service_type_id, 'location_id', OLD.location_id, 'notes', OLD.notes, 'break_minutes', OLD.break_minutes, 'publish', OLD.publish, 'segments', OLD.segments), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_organisations_insert AFTER INSERT ON organisations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.id AND a.table_name = 'organisations' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'organisations', NEW.id, NULL, json_object('name', NEW.name, 'timezone', NEW.timezone, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_organisations_update AFTER UPDATE ON organisations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.id AND a.table_name = 'organisations' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.name IS NOT NEW.name OR OLD.timezone IS NOT NEW.timezone OR OLD.status IS NOT NEW.status)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'organisations', NEW.id, json_object('name', OLD.name, 'timezone', OLD.timezone, 'status', OLD.status), json_object('name', NEW.name, 'timezone', NEW.timezone, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_organisations_delete AFTER DELETE ON organisations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.id AND a.table_name = 'organisations' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'organisations', OLD.id, json_object('name', OLD.name, 'timezone', OLD.timezone, 'status', OLD.status), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_settings_insert AFTER INSERT ON org_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'org_settings' AND a.record_id = NEW.org_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'org_settings', NEW.org_id, NULL, json_object('weekly_hours_limit', NEW.weekly_hours_limit, 'overtime_multiplier', NEW.overtime_multiplier, 'breaks_enabled', NEW.breaks_enabled, 'clients_enabled', NEW.clients_enabled, 'cancel_cutoff_minutes', NEW.cancel_cutoff_minutes, 'edit_cutoff_minutes', NEW.edit_cutoff_minutes, 'reassign_cutoff_minutes', NEW.reassign_cutoff_minutes, 'open_shift_auto_approve', NEW.open_shift_auto_approve, 'no_show_auto_flag', NEW.no_show_auto_flag, 'no_show_grace_after_end_minutes', NEW.no_show_grace_after_end_minutes, 'late_threshold_minutes', NEW.late_threshold_minutes, 'mobile_clock_enabled', NEW.mobile_clock_enabled, 'mobile_availability_enabled', NEW.mobile_availability_enabled, 'mobile_time_off_enabled', NEW.mobile_time_off_enabled, 'geofence_enabled', NEW.geofence_enabled, 'geofence_radius_meters', NEW.geofence_radius_meters), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_settings_update AFTER UPDATE ON org_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'org_settings' AND a.record_id = NEW.org_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.weekly_hours_limit IS NOT NEW.weekly_hours_limit OR OLD.overtime_multiplier IS NOT NEW.overtime_multiplier OR OLD.breaks_enabled IS NOT NEW.breaks_enabled OR OLD.clients_enabled IS NOT NEW.clients_enabled OR OLD.cancel_cutoff_minutes IS NOT NEW.cancel_cutoff_minutes OR OLD.edit_cutoff_minutes IS NOT NEW.edit_cutoff_minutes OR OLD.reassign_cutoff_minutes IS NOT NEW.reassign_cutoff_minutes OR OLD.open_shift_auto_approve IS NOT NEW.open_shift_auto_approve OR OLD.no_show_auto_flag IS NOT NEW.no_show_auto_flag OR OLD.no_show_grace_after_end_minutes IS NOT NEW.no_show_grace_after_end_minutes OR OLD.late_threshold_minutes IS NOT NEW.late_threshold_minutes OR OLD.mobile_clock_enabled IS NOT NEW.mobile_clock_enabled OR OLD.mobile_availability_enabled IS NOT NEW.mobile_availability_enabled OR OLD.mobile_time_off_enabled IS NOT NEW.mobile_time_off_enabled OR OLD.geofence_enabled IS NOT NEW.geofence_enabled OR OLD.geofence_radius_meters IS NOT NEW.geofence_radius_meters)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'org_settings', NEW.org_id, json_object('weekly_hours_limit', OLD.weekly_hours_limit, 'overtime_multiplier', OLD.overtime_multiplier, 'breaks_enabled', OLD.breaks_enabled, 'clients_enabled', OLD.clients_enabled, 'cancel_cutoff_minutes', OLD.cancel_cutoff_minutes, 'edit_cutoff_minutes', OLD.edit_cutoff_minutes, 'reassign_cutoff_minutes', OLD.reassign_cutoff_minutes, 'open_shift_auto_approve', OLD.open_shift_auto_approve, 'no_show_auto_flag', OLD.no_show_auto_flag, 'no_show_grace_after_end_minutes', OLD.no_show_grace_after_end_minutes, 'late_threshold_minutes', OLD.late_threshold_minutes, 'mobile_clock_enabled', OLD.mobile_clock_enabled, 'mobile_availability_enabled', OLD.mobile_availability_enabled, 'mobile_time_off_enabled', OLD.mobile_time_off_enabled, 'geofence_enabled', OLD.geofence_enabled, 'geofence_radius_meters', OLD.geofence_radius_meters), json_object('weekly_hours_limit', NEW.weekly_hours_limit, 'overtime_multiplier', NEW.overtime_multiplier, 'breaks_enabled', NEW.breaks_enabled, 'clients_enabled', NEW.clients_enabled, 'cancel_cutoff_minutes', NEW.cancel_cutoff_minutes, 'edit_cutoff_minutes', NEW.edit_cutoff_minutes, 'reassign_cutoff_minutes', NEW.reassign_cutoff_minutes, 'open_shift_auto_approve', NEW.open_shift_auto_approve, 'no_show_auto_flag', NEW.no_show_auto_flag, 'no_show_grace_after_end_minutes', NEW.no_show_grace_after_end_minutes, 'late_threshold_minutes', NEW.late_threshold_minutes, 'mobile_clock_enabled', NEW.mobile_clock_enabled, 'mobile_availability_enabled', NEW.mobile_availability_enabled, 'mobile_time_off_enabled', NEW.mobile_time_off_enabled, 'geofence_enabled', NEW.geofence_enabled, 'geofence_radius_meters', NEW.geofence_radius_meters), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_settings_delete AFTER DELETE ON org_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'org_settings' AND a.record_id = OLD.org_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'org_settings', OLD.org_id, json_object('weekly_hours_limit', OLD.weekly_hours_limit, 'overtime_multiplier', OLD.overtime_multiplier, 'breaks_enabled', OLD.breaks_enabled, 'clients_enabled', OLD.clients_enabled, 'cancel_cutoff_minutes', OLD.cancel_cutoff_minutes, 'edit_cutoff_minutes', OLD.edit_cutoff_minutes, 'reassign_cutoff_minutes', OLD.reassign_cutoff_minutes, 'open_shift_auto_approve', OLD.open_shift_auto_approve, 'no_show_auto_flag', OLD.no_show_auto_flag, 'no_show_grace_after_end_minutes', OLD.no_show_grace_after_end_minutes, 'late_threshold_minutes', OLD.late_threshold_minutes, 'mobile_clock_enabled', OLD.mobile_clock_enabled, 'mobile_availability_enabled', OLD.mobile_availability_enabled, 'mobile_time_off_enabled', OLD.mobile_time_off_enabled, 'geofence_enabled', OLD.geofence_enabled, 'geofence_radius_meters', OLD.geofence_radius_meters), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_role_permissions_insert AFTER INSERT ON role_permissions
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'role_permissions' AND a.record_id = NEW.role || ':' || NEW.permission AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'role_permissions', NEW.role || ':' || NEW.permission, NULL, json_object('role', NEW.role, 'permission', NEW.permission, 'granted', NEW.granted), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_role_permissions_update AFTER UPDATE ON role_permissions
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'role_permissions' AND a.record_id = NEW.role || ':' || NEW.permission AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.role IS NOT NEW.role OR OLD.permission IS NOT NEW.permission OR OLD.granted IS NOT NEW.granted)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'role_permissions', NEW.role || ':' || NEW.permission, json_object('role', OLD.role, 'permission', OLD.permission, 'granted', OLD.granted), json_object('role', NEW.role, 'permission', NEW.permission, 'granted', NEW.granted), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_role_permissions_delete AFTER DELETE ON role_permissions
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'role_permissions' AND a.record_id = OLD.role || ':' || OLD.permission AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'role_permissions', OLD.role || ':' || OLD.permission, json_object('role', OLD.role, 'permission', OLD.permission, 'granted', OLD.granted), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_users_insert AFTER INSERT ON users
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'users' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'users', NEW.id, NULL, json_object('email', NEW.email, 'full_name', NEW.full_name, 'role', NEW.role, 'email_verified', NEW.email_verified, 'active', NEW.active, 'location_id', NEW.location_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_users_update AFTER UPDATE ON users
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'users' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.email IS NOT NEW.email OR OLD.full_name IS NOT NEW.full_name OR OLD.role IS NOT NEW.role OR OLD.email_verified IS NOT NEW.email_verified OR OLD.active IS NOT NEW.active OR OLD.location_id IS NOT NEW.location_id)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'users', NEW.id, json_object('email', OLD.email, 'full_name', OLD.full_name, 'role', OLD.role, 'email_verified', OLD.email_verified, 'active', OLD.active, 'location_id', OLD.location_id), json_object('email', NEW.email, 'full_name', NEW.full_name, 'role', NEW.role, 'email_verified', NEW.email_verified, 'active', NEW.active, 'location_id', NEW.location_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_users_delete AFTER DELETE ON users
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'users' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'users', OLD.id, json_object('email', OLD.email, 'full_name', OLD.full_name, 'role', OLD.role, 'email_verified', OLD.email_verified, 'active', OLD.active, 'location_id', OLD.location_id), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_insert AFTER INSERT ON staff
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'staff', NEW.id, NULL, json_object('full_name', NEW.full_name, 'email', NEW.email, 'phone', NEW.phone, 'employment_type', NEW.employment_type, 'active', NEW.active, 'user_id', NEW.user_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_update AFTER UPDATE ON staff
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.full_name IS NOT NEW.full_name OR OLD.email IS NOT NEW.email OR OLD.phone IS NOT NEW.phone OR OLD.employment_type IS NOT NEW.employment_type OR OLD.active IS NOT NEW.active OR OLD.user_id IS NOT NEW.user_id)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', NEW.id, json_object('full_name', OLD.full_name, 'email', OLD.email, 'phone', OLD.phone, 'employment_type', OLD.employment_type, 'active', OLD.active, 'user_id', OLD.user_id), json_object('full_name', NEW.full_name, 'email', NEW.email, 'phone', NEW.phone, 'employment_type', NEW.employment_type, 'active', NEW.active, 'user_id', NEW.user_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_delete AFTER DELETE ON staff
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'staff' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'staff', OLD.id, json_object('full_name', OLD.full_name, 'email', OLD.email, 'phone', OLD.phone, 'employment_type', OLD.employment_type, 'active', OLD.active, 'user_id', OLD.user_id), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_skills_insert AFTER INSERT ON staff_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', NEW.staff_id, NULL, json_object('skill_id', NEW.skill_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_skills_update AFTER UPDATE ON staff_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.skill_id IS NOT NEW.skill_id)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', NEW.staff_id, json_object('skill_id', OLD.skill_id), json_object('skill_id', NEW.skill_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_skills_delete AFTER DELETE ON staff_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'staff' AND a.record_id = OLD.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', OLD.staff_id, json_object('skill_id', OLD.skill_id), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_availability_windows_insert AFTER INSERT ON availability_windows
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', NEW.staff_id, NULL, json_object('day_of_week', NEW.day_of_week, 'start_time', NEW.start_time, 'end_time', NEW.end_time), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_availability_windows_update AFTER UPDATE ON availability_windows
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff' AND a.record_id = NEW.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.day_of_week IS NOT NEW.day_of_week OR OLD.start_time IS NOT NEW.start_time OR OLD.end_time IS NOT NEW.end_time)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', NEW.staff_id, json_object('day_of_week', OLD.day_of_week, 'start_time', OLD.start_time, 'end_time', OLD.end_time), json_object('day_of_week', NEW.day_of_week, 'start_time', NEW.start_time, 'end_time', NEW.end_time), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_availability_windows_delete AFTER DELETE ON availability_windows
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'staff' AND a.record_id = OLD.staff_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff', OLD.staff_id, json_object('day_of_week', OLD.day_of_week, 'start_time', OLD.start_time, 'end_time', OLD.end_time), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clients_insert AFTER INSERT ON clients
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'clients' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'clients', NEW.id, NULL, json_object('full_name', NEW.full_name, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'notes', NEW.notes, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clients_update AFTER UPDATE ON clients
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'clients' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.full_name IS NOT NEW.full_name OR OLD.email IS NOT NEW.email OR OLD.phone IS NOT NEW.phone OR OLD.address IS NOT NEW.address OR OLD.notes IS NOT NEW.notes OR OLD.active IS NOT NEW.active)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'clients', NEW.id, json_object('full_name', OLD.full_name, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'notes', OLD.notes, 'active', OLD.active), json_object('full_name', NEW.full_name, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'notes', NEW.notes, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clients_delete AFTER DELETE ON clients
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'clients' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'clients', OLD.id, json_object('full_name', OLD.full_name, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'notes', OLD.notes, 'active', OLD.active), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_locations_insert AFTER INSERT ON locations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'locations' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'locations', NEW.id, NULL, json_object('name', NEW.name, 'address', NEW.address, 'timezone', NEW.timezone, 'latitude', NEW.latitude, 'longitude', NEW.longitude, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_locations_update AFTER UPDATE ON locations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'locations' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.name IS NOT NEW.name OR OLD.address IS NOT NEW.address OR OLD.timezone IS NOT NEW.timezone OR OLD.latitude IS NOT NEW.latitude OR OLD.longitude IS NOT NEW.longitude OR OLD.active IS NOT NEW.active)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'locations', NEW.id, json_object('name', OLD.name, 'address', OLD.address, 'timezone', OLD.timezone, 'latitude', OLD.latitude, 'longitude', OLD.longitude, 'active', OLD.active), json_object('name', NEW.name, 'address', NEW.address, 'timezone', NEW.timezone, 'latitude', NEW.latitude, 'longitude', NEW.longitude, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_locations_delete AFTER DELETE ON locations
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'locations' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'locations', OLD.id, json_object('name', OLD.name, 'address', OLD.address, 'timezone', OLD.timezone, 'latitude', OLD.latitude, 'longitude', OLD.longitude, 'active', OLD.active), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_types_insert AFTER INSERT ON service_types
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'service_types' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'service_types', NEW.id, NULL, json_object('name', NEW.name, 'color', NEW.color, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_types_update AFTER UPDATE ON service_types
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'service_types' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.name IS NOT NEW.name OR OLD.color IS NOT NEW.color OR OLD.active IS NOT NEW.active)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'service_types', NEW.id, json_object('name', OLD.name, 'color', OLD.color, 'active', OLD.active), json_object('name', NEW.name, 'color', NEW.color, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_types_delete AFTER DELETE ON service_types
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'service_types' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'service_types', OLD.id, json_object('name', OLD.name, 'color', OLD.color, 'active', OLD.active), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_type_skills_insert AFTER INSERT ON service_type_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'service_types' AND a.record_id = NEW.service_type_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'service_types', NEW.service_type_id, NULL, json_object('skill_id', NEW.skill_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_type_skills_update AFTER UPDATE ON service_type_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'service_types' AND a.record_id = NEW.service_type_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.skill_id IS NOT NEW.skill_id)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'service_types', NEW.service_type_id, json_object('skill_id', OLD.skill_id), json_object('skill_id', NEW.skill_id), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_service_type_skills_delete AFTER DELETE ON service_type_skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'service_types' AND a.record_id = OLD.service_type_id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'service_types', OLD.service_type_id, json_object('skill_id', OLD.skill_id), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_skills_insert AFTER INSERT ON skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'skills' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'skills', NEW.id, NULL, json_object('name', NEW.name), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_skills_update AFTER UPDATE ON skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'skills' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.name IS NOT NEW.name)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'skills', NEW.id, json_object('name', OLD.name), json_object('name', NEW.name), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_skills_delete AFTER DELETE ON skills
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'skills' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'skills', OLD.id, json_object('name', OLD.name), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_pay_rates_insert AFTER INSERT ON pay_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'pay_rates' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'pay_rates', NEW.id, NULL, json_object('staff_id', NEW.staff_id, 'skill_id', NEW.skill_id, 'rate', NEW.rate, 'effective_date', NEW.effective_date), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_pay_rates_update AFTER UPDATE ON pay_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'pay_rates' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.staff_id IS NOT NEW.staff_id OR OLD.skill_id IS NOT NEW.skill_id OR OLD.rate IS NOT NEW.rate OR OLD.effective_date IS NOT NEW.effective_date)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'pay_rates', NEW.id, json_object('staff_id', OLD.staff_id, 'skill_id', OLD.skill_id, 'rate', OLD.rate, 'effective_date', OLD.effective_date), json_object('staff_id', NEW.staff_id, 'skill_id', NEW.skill_id, 'rate', NEW.rate, 'effective_date', NEW.effective_date), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_pay_rates_delete AFTER DELETE ON pay_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'pay_rates' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'pay_rates', OLD.id, json_object('staff_id', OLD.staff_id, 'skill_id', OLD.skill_id, 'rate', OLD.rate, 'effective_date', OLD.effective_date), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_billing_rates_insert AFTER INSERT ON billing_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'billing_rates' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'billing_rates', NEW.id, NULL, json_object('service_type_id', NEW.service_type_id, 'client_id', NEW.client_id, 'rate', NEW.rate, 'effective_date', NEW.effective_date), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_billing_rates_update AFTER UPDATE ON billing_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'billing_rates' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.service_type_id IS NOT NEW.service_type_id OR OLD.client_id IS NOT NEW.client_id OR OLD.rate IS NOT NEW.rate OR OLD.effective_date IS NOT NEW.effective_date)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'billing_rates', NEW.id, json_object('service_type_id', OLD.service_type_id, 'client_id', OLD.client_id, 'rate', OLD.rate, 'effective_date', OLD.effective_date), json_object('service_type_id', NEW.service_type_id, 'client_id', NEW.client_id, 'rate', NEW.rate, 'effective_date', NEW.effective_date), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_billing_rates_delete AFTER DELETE ON billing_rates
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'billing_rates' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'billing_rates', OLD.id, json_object('service_type_id', OLD.service_type_id, 'client_id', OLD.client_id, 'rate', OLD.rate, 'effective_date', OLD.effective_date), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clock_events_insert AFTER INSERT ON clock_events
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'clock_events' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'clock_events', NEW.id, NULL, json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'event_type', NEW.event_type, 'occurred_at', NEW.occurred_at, 'original_occurred_at', NEW.original_occurred_at, 'is_adjusted', NEW.is_adjusted, 'source', NEW.source), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clock_events_update AFTER UPDATE ON clock_events
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'clock_events' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.shift_id IS NOT NEW.shift_id OR OLD.staff_id IS NOT NEW.staff_id OR OLD.event_type IS NOT NEW.event_type OR OLD.occurred_at IS NOT NEW.occurred_at OR OLD.original_occurred_at IS NOT NEW.original_occurred_at OR OLD.is_adjusted IS NOT NEW.is_adjusted OR OLD.source IS NOT NEW.source)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'clock_events', NEW.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'event_type', OLD.event_type, 'occurred_at', OLD.occurred_at, 'original_occurred_at', OLD.original_occurred_at, 'is_adjusted', OLD.is_adjusted, 'source', OLD.source), json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'event_type', NEW.event_type, 'occurred_at', NEW.occurred_at, 'original_occurred_at', NEW.original_occurred_at, 'is_adjusted', NEW.is_adjusted, 'source', NEW.source), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_clock_events_delete AFTER DELETE ON clock_events
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'clock_events' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'clock_events', OLD.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'event_type', OLD.event_type, 'occurred_at', OLD.occurred_at, 'original_occurred_at', OLD.original_occurred_at, 'is_adjusted', OLD.is_adjusted, 'source', OLD.source), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_no_show_flags_insert AFTER INSERT ON no_show_flags
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'no_show_flags' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'no_show_flags', NEW.id, NULL, json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'source', NEW.source, 'note', NEW.note, 'staff_reason_code', NEW.staff_reason_code, 'staff_reason', NEW.staff_reason, 'resolution', NEW.resolution, 'resolution_note', NEW.resolution_note), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_no_show_flags_update AFTER UPDATE ON no_show_flags
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'no_show_flags' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.shift_id IS NOT NEW.shift_id OR OLD.staff_id IS NOT NEW.staff_id OR OLD.source IS NOT NEW.source OR OLD.note IS NOT NEW.note OR OLD.staff_reason_code IS NOT NEW.staff_reason_code OR OLD.staff_reason IS NOT NEW.staff_reason OR OLD.resolution IS NOT NEW.resolution OR OLD.resolution_note IS NOT NEW.resolution_note)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'no_show_flags', NEW.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'source', OLD.source, 'note', OLD.note, 'staff_reason_code', OLD.staff_reason_code, 'staff_reason', OLD.staff_reason, 'resolution', OLD.resolution, 'resolution_note', OLD.resolution_note), json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'source', NEW.source, 'note', NEW.note, 'staff_reason_code', NEW.staff_reason_code, 'staff_reason', NEW.staff_reason, 'resolution', NEW.resolution, 'resolution_note', NEW.resolution_note), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_no_show_flags_delete AFTER DELETE ON no_show_flags
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'no_show_flags' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'no_show_flags', OLD.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'source', OLD.source, 'note', OLD.note, 'staff_reason_code', OLD.staff_reason_code, 'staff_reason', OLD.staff_reason, 'resolution', OLD.resolution, 'resolution_note', OLD.resolution_note), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_open_shift_claims_insert AFTER INSERT ON open_shift_claims
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'open_shift_claims' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'open_shift_claims', NEW.id, NULL, json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'note', NEW.note, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_open_shift_claims_update AFTER UPDATE ON open_shift_claims
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'open_shift_claims' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.shift_id IS NOT NEW.shift_id OR OLD.staff_id IS NOT NEW.staff_id OR OLD.note IS NOT NEW.note OR OLD.status IS NOT NEW.status)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'open_shift_claims', NEW.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'note', OLD.note, 'status', OLD.status), json_object('shift_id', NEW.shift_id, 'staff_id', NEW.staff_id, 'note', NEW.note, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_open_shift_claims_delete AFTER DELETE ON open_shift_claims
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'open_shift_claims' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'open_shift_claims', OLD.id, json_object('shift_id', OLD.shift_id, 'staff_id', OLD.staff_id, 'note', OLD.note, 'status', OLD.status), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_time_off_requests_insert AFTER INSERT ON time_off_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'time_off_requests' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'time_off_requests', NEW.id, NULL, json_object('staff_id', NEW.staff_id, 'start_date', NEW.start_date, 'end_date', NEW.end_date, 'kind', NEW.kind, 'reason', NEW.reason, 'status', NEW.status, 'manager_note', NEW.manager_note), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_time_off_requests_update AFTER UPDATE ON time_off_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'time_off_requests' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.staff_id IS NOT NEW.staff_id OR OLD.start_date IS NOT NEW.start_date OR OLD.end_date IS NOT NEW.end_date OR OLD.kind IS NOT NEW.kind OR OLD.reason IS NOT NEW.reason OR OLD.status IS NOT NEW.status OR OLD.manager_note IS NOT NEW.manager_note)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'time_off_requests', NEW.id, json_object('staff_id', OLD.staff_id, 'start_date', OLD.start_date, 'end_date', OLD.end_date, 'kind', OLD.kind, 'reason', OLD.reason, 'status', OLD.status, 'manager_note', OLD.manager_note), json_object('staff_id', NEW.staff_id, 'start_date', NEW.start_date, 'end_date', NEW.end_date, 'kind', NEW.kind, 'reason', NEW.reason, 'status', NEW.status, 'manager_note', NEW.manager_note), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_time_off_requests_delete AFTER DELETE ON time_off_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'time_off_requests' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'time_off_requests', OLD.id, json_object('staff_id', OLD.staff_id, 'start_date', OLD.start_date, 'end_date', OLD.end_date, 'kind', OLD.kind, 'reason', OLD.reason, 'status', OLD.status, 'manager_note', OLD.manager_note), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_invites_insert AFTER INSERT ON org_invites
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'org_invites' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'org_invites', NEW.id, NULL, json_object('staff_id', NEW.staff_id, 'user_id', NEW.user_id, 'email', NEW.email, 'expires_at', NEW.expires_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_invites_update AFTER UPDATE ON org_invites
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'org_invites' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.staff_id IS NOT NEW.staff_id OR OLD.user_id IS NOT NEW.user_id OR OLD.email IS NOT NEW.email OR OLD.expires_at IS NOT NEW.expires_at)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'org_invites', NEW.id, json_object('staff_id', OLD.staff_id, 'user_id', OLD.user_id, 'email', OLD.email, 'expires_at', OLD.expires_at), json_object('staff_id', NEW.staff_id, 'user_id', NEW.user_id, 'email', NEW.email, 'expires_at', NEW.expires_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_org_invites_delete AFTER DELETE ON org_invites
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'org_invites' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'org_invites', OLD.id, json_object('staff_id', OLD.staff_id, 'user_id', OLD.user_id, 'email', OLD.email, 'expires_at', OLD.expires_at), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_users_password AFTER UPDATE OF password_hash ON users
WHEN NOT rotaly_quiet() AND OLD.password_hash IS NOT NEW.password_hash
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(),
          'password_changed', 'users', NEW.id, NULL, NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE INDEX audit_log_write ON audit_log(write_id);
