-- Undo marks (see record_marks in 070) and the audit trail of hired agents' settings.

CREATE TRIGGER shifts_mark_insert AFTER INSERT ON shifts
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shifts_mark_update AFTER UPDATE ON shifts
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shifts_mark_delete AFTER DELETE ON shifts
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'shift', OLD.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_assignments_mark_insert AFTER INSERT ON shift_assignments
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_assignments_mark_update AFTER UPDATE ON shift_assignments
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_assignments_mark_delete AFTER DELETE ON shift_assignments
WHEN OLD.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'shift', OLD.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_segments_mark_insert AFTER INSERT ON shift_segments
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_segments_mark_update AFTER UPDATE ON shift_segments
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER shift_segments_mark_delete AFTER DELETE ON shift_segments
WHEN OLD.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'shift', OLD.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER clock_events_mark_insert AFTER INSERT ON clock_events
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER clock_events_mark_update AFTER UPDATE ON clock_events
WHEN NEW.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'shift', NEW.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER clock_events_mark_delete AFTER DELETE ON clock_events
WHEN OLD.shift_id IS NOT NULL
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'shift', OLD.shift_id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER open_shift_claims_mark_insert AFTER INSERT ON open_shift_claims
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'claim', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER open_shift_claims_mark_update AFTER UPDATE ON open_shift_claims
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'claim', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER open_shift_claims_mark_delete AFTER DELETE ON open_shift_claims
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'claim', OLD.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER time_off_requests_mark_insert AFTER INSERT ON time_off_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'time_off', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER time_off_requests_mark_update AFTER UPDATE ON time_off_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'time_off', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER time_off_requests_mark_delete AFTER DELETE ON time_off_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'time_off', OLD.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER swap_requests_mark_insert AFTER INSERT ON swap_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'swap', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER swap_requests_mark_update AFTER UPDATE ON swap_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (NEW.org_id, 'swap', NEW.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER swap_requests_mark_delete AFTER DELETE ON swap_requests
BEGIN
  INSERT INTO record_marks (org_id, kind, record_id, mark) VALUES (OLD.org_id, 'swap', OLD.id, 1)
    ON CONFLICT (org_id, kind, record_id) DO UPDATE SET mark = record_marks.mark + 1;
END;

CREATE TRIGGER audit_agents_insert AFTER INSERT ON agents
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'agents' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'agents', NEW.id, NULL, json_object('agent_type_id', NEW.agent_type_id, 'status', NEW.status, 'enabled', NEW.enabled, 'dry_run', NEW.dry_run, 'interval_minutes', NEW.interval_minutes, 'horizon_days', NEW.horizon_days, 'instructions', NEW.instructions, 'allowed_tools', NEW.allowed_tools), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_agents_update AFTER UPDATE ON agents
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'agents' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.agent_type_id IS NOT NEW.agent_type_id OR OLD.status IS NOT NEW.status OR OLD.enabled IS NOT NEW.enabled OR OLD.dry_run IS NOT NEW.dry_run OR OLD.interval_minutes IS NOT NEW.interval_minutes OR OLD.horizon_days IS NOT NEW.horizon_days OR OLD.instructions IS NOT NEW.instructions OR OLD.allowed_tools IS NOT NEW.allowed_tools)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'agents', NEW.id, json_object('agent_type_id', OLD.agent_type_id, 'status', OLD.status, 'enabled', OLD.enabled, 'dry_run', OLD.dry_run, 'interval_minutes', OLD.interval_minutes, 'horizon_days', OLD.horizon_days, 'instructions', OLD.instructions, 'allowed_tools', OLD.allowed_tools), json_object('agent_type_id', NEW.agent_type_id, 'status', NEW.status, 'enabled', NEW.enabled, 'dry_run', NEW.dry_run, 'interval_minutes', NEW.interval_minutes, 'horizon_days', NEW.horizon_days, 'instructions', NEW.instructions, 'allowed_tools', NEW.allowed_tools), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_agents_delete AFTER DELETE ON agents
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'agents' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'agents', OLD.id, json_object('agent_type_id', OLD.agent_type_id, 'status', OLD.status, 'enabled', OLD.enabled, 'dry_run', OLD.dry_run, 'interval_minutes', OLD.interval_minutes, 'horizon_days', OLD.horizon_days, 'instructions', OLD.instructions, 'allowed_tools', OLD.allowed_tools), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

