-- Shift swaps (a staff member hands one shift to a colleague), and the indexes that keep
-- the request lists and their races honest.

-- `target_staff_id` is the colleague named when the offer was made, or, for an offer made
-- to nobody in particular, the first colleague who accepted it.
CREATE TABLE swap_requests (
  id                  TEXT PRIMARY KEY,
  org_id              TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  shift_id            TEXT NOT NULL REFERENCES shifts(id) ON DELETE CASCADE,
  requester_staff_id  TEXT NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  target_staff_id     TEXT REFERENCES staff(id) ON DELETE CASCADE,
  note                TEXT,
  status              TEXT NOT NULL DEFAULT 'pending'
                        CHECK (status IN ('pending', 'accepted_by_staff', 'declined_by_staff',
                                          'approved', 'rejected', 'cancelled')),
  created_at          TEXT NOT NULL,
  responded_at        TEXT,
  decided_at          TEXT,
  decided_by          TEXT
);
CREATE INDEX swap_requests_org ON swap_requests(org_id, created_at);
CREATE INDEX swap_requests_shift ON swap_requests(shift_id, status);
-- One open offer per shift and requester.
CREATE UNIQUE INDEX swap_requests_one_open ON swap_requests(shift_id, requester_staff_id)
  WHERE status IN ('pending', 'accepted_by_staff');

-- One pending claim per person and shift, and one approved claim per shift: two approvals
-- racing each other cannot both stand.
CREATE UNIQUE INDEX open_shift_claims_one_pending ON open_shift_claims(shift_id, staff_id)
  WHERE status = 'pending';
CREATE UNIQUE INDEX open_shift_claims_one_approved ON open_shift_claims(shift_id)
  WHERE status = 'approved';
CREATE INDEX open_shift_claims_org ON open_shift_claims(org_id, created_at);
CREATE INDEX time_off_org ON time_off_requests(org_id, created_at);

CREATE TRIGGER swap_requests_version_insert AFTER INSERT ON swap_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER swap_requests_version_update AFTER UPDATE ON swap_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = NEW.org_id;
END;
CREATE TRIGGER swap_requests_version_delete AFTER DELETE ON swap_requests BEGIN
  UPDATE org_versions SET version = version + 1 WHERE org_id = OLD.org_id;
END;
