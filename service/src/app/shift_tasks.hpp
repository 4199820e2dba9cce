#pragma once
// The scheduling work of the minute tick: series top-up (and jobs left running by a
// restart) and automatic missed-shift marking.

namespace rotaly {

class App;

void top_up_series_task(App& app);
void mark_missed_shifts_task(App& app);

}  // namespace rotaly
