#include "demo/seed.hpp"

#include "app/app.hpp"
#include "store/accounts_store.hpp"

namespace rotaly::demo {

bool seed_if_empty(App& app) {
    auto conn = app.pool().acquire();
    store::Transaction tx(*conn);
    if (store::orgs::any(*conn)) return false;
    SeedContext ctx{app, *conn, {}};
    for (const auto& step : seed_steps()) step.run(ctx);
    tx.commit();
    return true;
}

}  // namespace rotaly::demo
