-- The settings that act enter the audit trail: alert timing, automation rules, chat
-- connections (never their sealed address: the service records that it changed) and webhooks
-- (never their secrets). What they send (events, deliveries, alerts sent) is the service's own
-- bookkeeping and stays out; a replay by hand is recorded by the service.
CREATE TRIGGER audit_staff_alert_settings AFTER INSERT OR UPDATE OR DELETE ON staff_alert_settings FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('staff_alert_settings', 'alert_type', 'updated', 'updated', 'updated',
    'enabled,offset_minutes');
CREATE TRIGGER audit_automation_rules AFTER INSERT OR UPDATE OR DELETE ON automation_rules FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('automation_rules', 'event', 'updated', 'updated', 'updated',
    'action,enabled');
CREATE TRIGGER audit_chat_connections AFTER INSERT OR UPDATE OR DELETE ON chat_connections FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('chat_connections', 'platform', 'created', 'updated', 'deleted',
    'platform,created_at');
CREATE TRIGGER audit_webhooks AFTER INSERT OR UPDATE OR DELETE ON webhooks FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('webhooks', 'id', 'created', 'updated', 'deleted',
    'url,events,active');
