-- Swap requests enter the audit trail like the other requests.
CREATE TRIGGER audit_swap_requests AFTER INSERT OR UPDATE OR DELETE ON swap_requests FOR EACH ROW
  EXECUTE FUNCTION rotaly_audit_row('swap_requests', 'id', 'created', 'updated', 'deleted',
    'shift_id,requester_staff_id,target_staff_id,note,status');
