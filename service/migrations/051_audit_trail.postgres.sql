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

-- One function for every audited table; its arguments: the table recorded, the column of the
-- record id ('*role' for role:permission), the actions of insert, update and delete, and the
-- allowed columns.
CREATE FUNCTION rotaly_audit_row() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  cols text[] := string_to_array(TG_ARGV[5], ',');
  o jsonb;
  n jsonb;
  r jsonb;
  rec text;
  org text;
  act text;
  wid text := nullif(current_setting('rotaly.write_id', true), '');
BEGIN
  IF current_setting('rotaly.quiet', true) = '1' THEN
    RETURN NULL;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    o := (SELECT coalesce(jsonb_object_agg(key, value), '{}'::jsonb) FROM jsonb_each(to_jsonb(OLD)) WHERE key = ANY (cols));
  END IF;
  IF TG_OP <> 'DELETE' THEN
    n := (SELECT coalesce(jsonb_object_agg(key, value), '{}'::jsonb) FROM jsonb_each(to_jsonb(NEW)) WHERE key = ANY (cols));
  END IF;
  act := CASE TG_OP WHEN 'INSERT' THEN TG_ARGV[2] WHEN 'UPDATE' THEN TG_ARGV[3] ELSE TG_ARGV[4] END;
  r := CASE WHEN TG_OP = 'DELETE' THEN to_jsonb(OLD) ELSE to_jsonb(NEW) END;
  rec := CASE WHEN TG_ARGV[1] = '*role' THEN (r->>'role') || ':' || (r->>'permission') ELSE r->>TG_ARGV[1] END;
  org := CASE WHEN TG_TABLE_NAME = 'organisations' THEN r->>'id' ELSE r->>'org_id' END;
  -- A password change: an entry without values, besides any other change of the row.
  IF TG_TABLE_NAME = 'users' AND TG_OP = 'UPDATE'
      AND (to_jsonb(OLD)->>'password_hash') IS DISTINCT FROM (to_jsonb(NEW)->>'password_hash') THEN
    INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                           before_data, after_data, created_at, write_id)
    VALUES (gen_random_uuid()::text, org, nullif(current_setting('rotaly.actor_id', true), ''),
            nullif(current_setting('rotaly.actor_name', true), ''), 'password_changed', 'users', rec,
            NULL, NULL, to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'), wid);
  END IF;
  IF TG_OP = 'UPDATE' AND o = n THEN
    RETURN NULL;
  END IF;
  IF TG_TABLE_NAME = 'shifts' AND TG_OP = 'UPDATE' AND act = 'updated' THEN
    IF n->>'status' = 'cancelled' AND o->>'status' <> 'cancelled' THEN
      act := 'cancelled';
    ELSIF o->>'status' = 'draft' AND n->>'status' = 'published' THEN
      act := 'published';
    END IF;
  END IF;
  IF wid IS NOT NULL AND EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = org
      AND a.table_name = TG_ARGV[0] AND a.record_id = rec AND a.write_id = wid
      AND a.action <> 'password_changed') THEN
    RETURN NULL;
  END IF;
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (gen_random_uuid()::text, org, nullif(current_setting('rotaly.actor_id', true), ''),
          nullif(current_setting('rotaly.actor_name', true), ''), act, TG_ARGV[0], rec,
          CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE o::text END,
          CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE n::text END,
          to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'), wid);
  RETURN NULL;
END
$$;

CREATE TRIGGER audit_shifts AFTER INSERT OR UPDATE OR DELETE ON shifts FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('shifts', 'id', 'created', 'updated', 'deleted',
    'series_id,occurrence_date,start_at,end_at,status,client_id,service_type_id,location_id,notes,break_minutes,open_for_pickup,cancellation_reason,payroll_approved,billing_approved');
CREATE TRIGGER audit_shift_assignments AFTER INSERT OR UPDATE OR DELETE ON shift_assignments FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('shifts', 'shift_id', 'staff_assigned', 'staff_assigned', 'staff_unassigned',
    'staff_id');
CREATE TRIGGER audit_shift_segments AFTER INSERT OR UPDATE OR DELETE ON shift_segments FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('shifts', 'shift_id', 'updated', 'updated', 'updated',
    'service_type_id,start_at,end_at');
CREATE TRIGGER audit_shift_series AFTER INSERT OR UPDATE OR DELETE ON shift_series FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('shift_series', 'id', 'created', 'updated', 'deleted',
    'rrule,anchor_date,start_time,end_time,day_offset,min_staff,client_id,service_type_id,location_id,notes,break_minutes,publish,segments');
CREATE TRIGGER audit_organisations AFTER INSERT OR UPDATE OR DELETE ON organisations FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('organisations', 'id', 'created', 'updated', 'deleted',
    'name,timezone,status');
CREATE TRIGGER audit_org_settings AFTER INSERT OR UPDATE OR DELETE ON org_settings FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('org_settings', 'org_id', 'created', 'updated', 'deleted',
    'weekly_hours_limit,overtime_multiplier,breaks_enabled,clients_enabled,cancel_cutoff_minutes,edit_cutoff_minutes,reassign_cutoff_minutes,open_shift_auto_approve,no_show_auto_flag,no_show_grace_after_end_minutes,late_threshold_minutes,mobile_clock_enabled,mobile_availability_enabled,mobile_time_off_enabled,geofence_enabled,geofence_radius_meters');
CREATE TRIGGER audit_role_permissions AFTER INSERT OR UPDATE OR DELETE ON role_permissions FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('role_permissions', '*role', 'created', 'updated', 'deleted',
    'role,permission,granted');
CREATE TRIGGER audit_users AFTER INSERT OR UPDATE OR DELETE ON users FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('users', 'id', 'created', 'updated', 'deleted',
    'email,full_name,role,email_verified,active,location_id');
CREATE TRIGGER audit_staff AFTER INSERT OR UPDATE OR DELETE ON staff FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('staff', 'id', 'created', 'updated', 'deleted',
    'full_name,email,phone,employment_type,active,user_id');
CREATE TRIGGER audit_staff_skills AFTER INSERT OR UPDATE OR DELETE ON staff_skills FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('staff', 'staff_id', 'updated', 'updated', 'updated',
    'skill_id');
CREATE TRIGGER audit_availability_windows AFTER INSERT OR UPDATE OR DELETE ON availability_windows FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('staff', 'staff_id', 'updated', 'updated', 'updated',
    'day_of_week,start_time,end_time');
CREATE TRIGGER audit_clients AFTER INSERT OR UPDATE OR DELETE ON clients FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('clients', 'id', 'created', 'updated', 'deleted',
    'full_name,email,phone,address,notes,active');
CREATE TRIGGER audit_locations AFTER INSERT OR UPDATE OR DELETE ON locations FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('locations', 'id', 'created', 'updated', 'deleted',
    'name,address,timezone,latitude,longitude,active');
CREATE TRIGGER audit_service_types AFTER INSERT OR UPDATE OR DELETE ON service_types FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('service_types', 'id', 'created', 'updated', 'deleted',
    'name,color,active');
CREATE TRIGGER audit_service_type_skills AFTER INSERT OR UPDATE OR DELETE ON service_type_skills FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('service_types', 'service_type_id', 'updated', 'updated', 'updated',
    'skill_id');
CREATE TRIGGER audit_skills AFTER INSERT OR UPDATE OR DELETE ON skills FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('skills', 'id', 'created', 'updated', 'deleted',
    'name');
CREATE TRIGGER audit_pay_rates AFTER INSERT OR UPDATE OR DELETE ON pay_rates FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('pay_rates', 'id', 'created', 'updated', 'deleted',
    'staff_id,skill_id,rate,effective_date');
CREATE TRIGGER audit_billing_rates AFTER INSERT OR UPDATE OR DELETE ON billing_rates FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('billing_rates', 'id', 'created', 'updated', 'deleted',
    'service_type_id,client_id,rate,effective_date');
CREATE TRIGGER audit_clock_events AFTER INSERT OR UPDATE OR DELETE ON clock_events FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('clock_events', 'id', 'created', 'updated', 'deleted',
    'shift_id,staff_id,event_type,occurred_at,original_occurred_at,is_adjusted,source');
CREATE TRIGGER audit_no_show_flags AFTER INSERT OR UPDATE OR DELETE ON no_show_flags FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('no_show_flags', 'id', 'created', 'updated', 'deleted',
    'shift_id,staff_id,source,note,staff_reason_code,staff_reason,resolution,resolution_note');
CREATE TRIGGER audit_open_shift_claims AFTER INSERT OR UPDATE OR DELETE ON open_shift_claims FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('open_shift_claims', 'id', 'created', 'updated', 'deleted',
    'shift_id,staff_id,note,status');
CREATE TRIGGER audit_time_off_requests AFTER INSERT OR UPDATE OR DELETE ON time_off_requests FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('time_off_requests', 'id', 'created', 'updated', 'deleted',
    'staff_id,start_date,end_date,kind,reason,status,manager_note');
CREATE TRIGGER audit_org_invites AFTER INSERT OR UPDATE OR DELETE ON org_invites FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('org_invites', 'id', 'created', 'updated', 'deleted',
    'staff_id,user_id,email,expires_at');
CREATE INDEX audit_log_write ON audit_log(write_id);
