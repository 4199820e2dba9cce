-- Swap requests enter the audit trail like the other requests.

CREATE TRIGGER audit_swap_requests_insert AFTER INSERT ON swap_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'swap_requests' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'swap_requests', NEW.id, NULL, json_object('shift_id', NEW.shift_id, 'requester_staff_id', NEW.requester_staff_id, 'target_staff_id', NEW.target_staff_id, 'note', NEW.note, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_swap_requests_update AFTER UPDATE ON swap_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'swap_requests' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.shift_id IS NOT NEW.shift_id OR OLD.requester_staff_id IS NOT NEW.requester_staff_id OR OLD.target_staff_id IS NOT NEW.target_staff_id OR OLD.note IS NOT NEW.note OR OLD.status IS NOT NEW.status)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'swap_requests', NEW.id, json_object('shift_id', OLD.shift_id, 'requester_staff_id', OLD.requester_staff_id, 'target_staff_id', OLD.target_staff_id, 'note', OLD.note, 'status', OLD.status), json_object('shift_id', NEW.shift_id, 'requester_staff_id', NEW.requester_staff_id, 'target_staff_id', NEW.target_staff_id, 'note', NEW.note, 'status', NEW.status), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_swap_requests_delete AFTER DELETE ON swap_requests
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'swap_requests' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'swap_requests', OLD.id, json_object('shift_id', OLD.shift_id, 'requester_staff_id', OLD.requester_staff_id, 'target_staff_id', OLD.target_staff_id, 'note', OLD.note, 'status', OLD.status), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

