-- The settings that act enter the audit trail: alert timing, automation rules, chat
-- connections (never their sealed address: the service records that it changed) and webhooks
-- (never their secrets). What they send (events, deliveries, alerts sent) is the service's own
-- bookkeeping and stays out; a replay by hand is recorded by the service.

CREATE TRIGGER audit_staff_alert_settings_insert AFTER INSERT ON staff_alert_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff_alert_settings' AND a.record_id = NEW.alert_type AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff_alert_settings', NEW.alert_type, NULL, json_object('enabled', NEW.enabled, 'offset_minutes', NEW.offset_minutes), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_alert_settings_update AFTER UPDATE ON staff_alert_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'staff_alert_settings' AND a.record_id = NEW.alert_type AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.enabled IS NOT NEW.enabled OR OLD.offset_minutes IS NOT NEW.offset_minutes)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff_alert_settings', NEW.alert_type, json_object('enabled', OLD.enabled, 'offset_minutes', OLD.offset_minutes), json_object('enabled', NEW.enabled, 'offset_minutes', NEW.offset_minutes), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_staff_alert_settings_delete AFTER DELETE ON staff_alert_settings
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'staff_alert_settings' AND a.record_id = OLD.alert_type AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'staff_alert_settings', OLD.alert_type, json_object('enabled', OLD.enabled, 'offset_minutes', OLD.offset_minutes), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_automation_rules_insert AFTER INSERT ON automation_rules
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'automation_rules' AND a.record_id = NEW.event AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'automation_rules', NEW.event, NULL, json_object('action', NEW.action, 'enabled', NEW.enabled), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_automation_rules_update AFTER UPDATE ON automation_rules
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'automation_rules' AND a.record_id = NEW.event AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.action IS NOT NEW.action OR OLD.enabled IS NOT NEW.enabled)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'automation_rules', NEW.event, json_object('action', OLD.action, 'enabled', OLD.enabled), json_object('action', NEW.action, 'enabled', NEW.enabled), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_automation_rules_delete AFTER DELETE ON automation_rules
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'automation_rules' AND a.record_id = OLD.event AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'automation_rules', OLD.event, json_object('action', OLD.action, 'enabled', OLD.enabled), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_chat_connections_insert AFTER INSERT ON chat_connections
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'chat_connections' AND a.record_id = NEW.platform AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'chat_connections', NEW.platform, NULL, json_object('platform', NEW.platform, 'created_at', NEW.created_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_chat_connections_update AFTER UPDATE ON chat_connections
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'chat_connections' AND a.record_id = NEW.platform AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.platform IS NOT NEW.platform OR OLD.created_at IS NOT NEW.created_at)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'chat_connections', NEW.platform, json_object('platform', OLD.platform, 'created_at', OLD.created_at), json_object('platform', NEW.platform, 'created_at', NEW.created_at), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_chat_connections_delete AFTER DELETE ON chat_connections
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'chat_connections' AND a.record_id = OLD.platform AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'chat_connections', OLD.platform, json_object('platform', OLD.platform, 'created_at', OLD.created_at), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_webhooks_insert AFTER INSERT ON webhooks
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'webhooks' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'created',
          'webhooks', NEW.id, NULL, json_object('url', NEW.url, 'events', NEW.events, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_webhooks_update AFTER UPDATE ON webhooks
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = NEW.org_id AND a.table_name = 'webhooks' AND a.record_id = NEW.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
  AND (OLD.url IS NOT NEW.url OR OLD.events IS NOT NEW.events OR OLD.active IS NOT NEW.active)
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), NEW.org_id, rotaly_actor_id(), rotaly_actor_name(), 'updated',
          'webhooks', NEW.id, json_object('url', OLD.url, 'events', OLD.events, 'active', OLD.active), json_object('url', NEW.url, 'events', NEW.events, 'active', NEW.active), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

CREATE TRIGGER audit_webhooks_delete AFTER DELETE ON webhooks
WHEN NOT rotaly_quiet()
  AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.org_id = OLD.org_id AND a.table_name = 'webhooks' AND a.record_id = OLD.id AND a.write_id = rotaly_write_id() AND a.action <> 'password_changed')
BEGIN
  INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, record_id,
                         before_data, after_data, created_at, write_id)
  VALUES (lower(hex(randomblob(16))), OLD.org_id, rotaly_actor_id(), rotaly_actor_name(), 'deleted',
          'webhooks', OLD.id, json_object('url', OLD.url, 'events', OLD.events, 'active', OLD.active), NULL, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), rotaly_write_id());
END;

