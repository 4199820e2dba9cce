-- Billing rates have one rate per service type, client (or the default) and date: the same
-- date replaces. Older duplicates are dropped first, keeping the newest row of each key.
DELETE FROM billing_rates WHERE EXISTS (
  SELECT 1 FROM billing_rates b
  WHERE b.org_id = billing_rates.org_id
    AND b.service_type_id = billing_rates.service_type_id
    AND COALESCE(b.client_id, '') = COALESCE(billing_rates.client_id, '')
    AND b.effective_date = billing_rates.effective_date
    AND (b.created_at > billing_rates.created_at
         OR (b.created_at = billing_rates.created_at AND b.id > billing_rates.id)));
CREATE UNIQUE INDEX billing_rates_key
  ON billing_rates(org_id, service_type_id, (COALESCE(client_id, '')), effective_date);

-- When automatic missed-shift flagging was last switched on; shifts that ended before then
-- are never flagged automatically. NULL: on since the organisation began.
ALTER TABLE org_settings ADD COLUMN no_show_flag_since TEXT;
