-- Undo marks (see record_marks in 070) and the audit trail of hired agents' settings. PostgreSQL form: one trigger function for the marks.

CREATE FUNCTION rotaly_bump_record_mark() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  r jsonb := CASE WHEN TG_OP = 'DELETE' THEN to_jsonb(OLD) ELSE to_jsonb(NEW) END;
  rec text := r->>TG_ARGV[1];
BEGIN
  IF rec IS NOT NULL THEN
    INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (r->>'org_id', TG_ARGV[0], rec, 1)
      ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER shifts_mark AFTER INSERT OR UPDATE OR DELETE ON shifts FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('shift', 'id');

CREATE TRIGGER shift_assignments_mark AFTER INSERT OR UPDATE OR DELETE ON shift_assignments FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('shift', 'shift_id');

CREATE TRIGGER shift_segments_mark AFTER INSERT OR UPDATE OR DELETE ON shift_segments FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('shift', 'shift_id');

CREATE TRIGGER clock_events_mark AFTER INSERT OR UPDATE OR DELETE ON clock_events FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('shift', 'shift_id');

CREATE TRIGGER open_shift_claims_mark AFTER INSERT OR UPDATE OR DELETE ON open_shift_claims FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('claim', 'id');

CREATE TRIGGER time_off_requests_mark AFTER INSERT OR UPDATE OR DELETE ON time_off_requests FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('time_off', 'id');

CREATE TRIGGER swap_requests_mark AFTER INSERT OR UPDATE OR DELETE ON swap_requests FOR EACH ROW
  EXECUTE FUNCTION rotaly_bump_record_mark('swap', 'id');

CREATE TRIGGER audit_agents AFTER INSERT OR UPDATE OR DELETE ON agents FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('agents', 'id', 'created', 'updated', 'updated',
    'agent_type_id,status,enabled,dry_run,interval_minutes,horizon_days,instructions,allowed_tools');
