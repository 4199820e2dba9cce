#pragma once
// The demo seed step that builds the schedule (demo_schedule.cpp).

#include "demo/seed.hpp"

namespace rotaly::demo {

void seed_demo_schedule(SeedContext& ctx);

}  // namespace rotaly::demo
