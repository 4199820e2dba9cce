/*
 * Each task borrows one connection from the app's pool and hands it to a single domain routine:
 * series top-up for this instance, missed-shift marking, claim expiry, or pruning the sign-in
 * limiter's failures.
 */
#include "app/shift_tasks.hpp"

#include "app/app.hpp"
#include "domain/missed.hpp"
#include "domain/requests.hpp"
#include "domain/series.hpp"

namespace rotaly {

void top_up_series_task(App& app) {
    auto db = app.pool().acquire();
    series::top_up_all(*db, app.instance_id());
}

void mark_missed_shifts_task(App& app) {
    auto db = app.pool().acquire();
    missed::mark_all(*db);
}

void expire_claims_task(App& app) {
    auto db = app.pool().acquire();
    requests::claims::expire_started(*db);
}

}  // namespace rotaly

namespace rotaly {

void prune_login_failures_task(App& app) {
    auto db = app.pool().acquire();
    app.login_limiter().prune(*db);
}

}  // namespace rotaly
