-- Indexes that answer the busiest range reads from the index alone. A shift's eligibility
-- for a whole organisation reads every booking of its week (who works which shift, when):
-- with the span, status and location in the index, and the organisation beside each
-- assignment, those rows come without a visit to either table.
CREATE INDEX shifts_org_start_span ON shifts(org_id, start_at, end_at, status, id, location_id);
CREATE INDEX shift_assignments_shift_org ON shift_assignments(shift_id, org_id, staff_id);
