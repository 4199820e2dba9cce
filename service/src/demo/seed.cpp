#include "demo/seed.hpp"

#include "app/app.hpp"
#include "store/accounts_store.hpp"
#include "store/actor.hpp"

namespace rotaly::demo {

bool seed_if_empty(App& app) {
    auto conn = app.pool().acquire();
    // The seeded records are the demo's starting point, not changes anyone made; steps that
    // write an audit history name their actors themselves.
    store::QuietWrites quiet;
    store::Transaction tx(*conn);
    if (store::orgs::any(*conn)) return false;
    SeedContext ctx{app, *conn, {}};
    for (const auto& step : seed_steps()) step.run(ctx);
    tx.commit();
    return true;
}

}  // namespace rotaly::demo
