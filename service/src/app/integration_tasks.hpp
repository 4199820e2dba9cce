#pragma once
// The minute work of staff alerts: sending what is due, and once an hour forgetting alerts,
// shift events and settled deliveries older than 30 days.

namespace rotaly {

class App;

void send_staff_alerts_task(App& app);

}  // namespace rotaly
