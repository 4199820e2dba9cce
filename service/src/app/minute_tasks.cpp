#include "app/agent_tasks.hpp"
#include "app/integration_tasks.hpp"
#include "app/shift_tasks.hpp"
#include "app/ticker.hpp"

namespace rotaly {

// Each family that needs a minute task adds one line here, e.g.
//   ticker.add("missed shifts", mark_missed_shifts_task);
void register_minute_tasks(Ticker& ticker) {
    ticker.add("series top-up", top_up_series_task);
    ticker.add("missed shifts", mark_missed_shifts_task);
    ticker.add("sign-in counters", prune_login_failures_task);
    ticker.add("claim expiry", expire_claims_task);
    ticker.add("staff alerts", send_staff_alerts_task);
    ticker.add("agent runs", start_agent_runs_task);
}

}  // namespace rotaly
