// The organisation's time zone, work settings and feature switches.

#include "http/api.hpp"
#include "http/body.hpp"
#include "http/reference_json.hpp"
#include "store/accounts_store.hpp"
#include "store/reference_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

// Registers four settings routes: three reads open to any member, and one write that needs the
// "settings.manage" permission.
void register_settings_routes(Api& api) {
    api.get("/api/settings/timezone", Access::member, [](RequestContext& ctx) {
        auto org = store::orgs::find(ctx.db(), ctx.org_id());
        // An organisation id with no stored record is answered as not found, not as a null time
        // zone.
        if (!org) throw Failure(not_found("Organisation not found."));
        // A bare JSON string, not an object.
        return Reply::json(json(org->timezone));
    });

    api.get("/api/settings/work-settings", Access::member, [](RequestContext& ctx) {
        return Reply::json(work_settings_json(store::settings::get(ctx.db(), ctx.org_id())));
    });

    api.get("/api/settings/features", Access::member, [](RequestContext& ctx) {
        return Reply::json(feature_settings_json(store::settings::get(ctx.db(), ctx.org_id())));
    });

    api.put("/api/settings/features", Access::needs("settings.manage"), [](RequestContext& ctx) {
        // The body is parsed and "clients_enabled" is read before the transaction opens, so a
        // malformed body is refused before anything is written.
        auto body = Body::parse(ctx.req);
        bool enabled = body.boolean("clients_enabled");
        auto& db = ctx.db();
        store::Transaction tx(db, ctx.org_id());
        store::settings::set_clients_enabled(db, ctx.org_id(), enabled);
        // The settings are read back inside the same transaction after the write, so the reply
        // shows the stored state with the new switch, not an echo of the request.
        auto stored = store::settings::get(db, ctx.org_id());
        tx.commit();
        return Reply::json(feature_settings_json(stored));
    });
}

}  // namespace rotaly::http
