#pragma once

namespace rotaly {

class App;

// Starts the office agents whose turn has come (trigger `scheduled`).
void start_agent_runs_task(App& app);

}  // namespace rotaly
