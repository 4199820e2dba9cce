-- The built-in catalogue: two hireable agents the local planner runs, and one announced.
INSERT INTO agent_types (id, code, name, tagline, description, icon, provider, model, base_url,
                         api_key_env, temperature, system_prompt, enabled_tools, max_iterations,
                         max_tokens_run, max_seconds_run, default_interval_minutes, active, beta,
                         delisted, position, created_at, updated_at)
VALUES
  ('a9e1c0de-0000-4000-8000-000000000001', 'shift_filler', 'Shift Filler',
   'Keeps every shift staffed',
   'Looks for shifts with nobody on them, assigns the best-suited available person from the recommendations, and offers the shift for pickup when nobody fits.',
   'CalendarCheck', 'local', 'planner', NULL, '', 0,
   'Fill unfilled shifts in start order with the best-scoring eligible person; never double-book, push anyone into overtime or send someone without the skills; offer the rest for pickup.',
   '["list_unfilled_shifts","get_shift","list_staff","recommend_staff","assign_staff","open_shift_for_pickup","finish"]',
   60, 0, 120, 60, 1, 0, 0, 1, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'),
  ('a9e1c0de-0000-4000-8000-000000000002', 'request_desk', 'Request Desk',
   'Works through pending requests',
   'Decides pending shift claims, swaps and time-off requests by a stated policy: approves what breaks no rule, declines claims that do, and leaves the rest for you.',
   'UserCog', 'local', 'planner', NULL, '', 0,
   'Approve claims and swaps whose taker may work the shift, decline claims that break a rule, approve time off that clashes with no shift, leave everything else for a person.',
   '["list_pending_requests","get_shift","list_time_off","approve_claim","decline_claim","approve_swap","approve_time_off","decline_time_off","finish"]',
   60, 0, 120, 240, 1, 1, 0, 2, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'),
  ('a9e1c0de-0000-4000-8000-000000000003', 'payroll_prep', 'Payroll Prep',
   'Gets timesheets ready for payroll',
   'Checks worked shifts against clock records, flags the ones that need a look and prepares the pay period for approval.',
   'Banknote', 'openai', 'gpt-4.1-mini', NULL, 'OPENAI_API_KEY', 0.2, '', '[]',
   12, 60000, 120, 1440, 0, 0, 0, 3, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')
ON CONFLICT (code) DO NOTHING;
