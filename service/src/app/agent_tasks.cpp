/*
 * Starts scheduled agent runs with one pooled connection and the pool itself.
 */
#include "app/agent_tasks.hpp"

#include "app/app.hpp"
#include "domain/agents.hpp"

namespace rotaly {

void start_agent_runs_task(App& app) {
    auto db = app.pool().acquire();
    agents::start_due(*db, app.pool());
}

}  // namespace rotaly
