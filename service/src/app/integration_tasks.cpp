/*
 * Sends due staff alerts on each tick, and prunes only when the minutes since the epoch are a
 * multiple of 60, at the top of each hour.
 */
#include "app/integration_tasks.hpp"

#include "app/app.hpp"
#include "domain/staff_alerts.hpp"

namespace rotaly {

void send_staff_alerts_task(App& app) {
    auto db = app.pool().acquire();
    auto at = now();
    staff_alerts::send_due(*db, app.mail_log(), at);
    auto minute = std::chrono::duration_cast<std::chrono::minutes>(at.time_since_epoch()).count();
    if (minute % 60 == 0) staff_alerts::prune(*db, at);
}

}  // namespace rotaly
