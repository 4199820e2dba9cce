#pragma once
// The scheduling work of the minute tick: series top-up (and jobs left running by a
// restart) and automatic missed-shift marking; the sign-in counters' clean-up.

namespace rotaly {

class App;

void top_up_series_task(App& app);
void mark_missed_shifts_task(App& app);
// Pending open-shift claims on shifts that have started expire.
void expire_claims_task(App& app);
// Forgets failed sign-ins whose window has passed.
void prune_login_failures_task(App& app);

}  // namespace rotaly
