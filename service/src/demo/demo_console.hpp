#pragma once

#include "demo/seed.hpp"

namespace rotaly::demo {

// demo_console.cpp: what the operator console shows: support tickets from members, open and
// closed, and a third organisation that is suspended (its accounts have random passwords, so
// nobody signs in to it). No operator account: those come only from --add-admin.
void seed_demo_console(SeedContext& ctx);

}  // namespace rotaly::demo
