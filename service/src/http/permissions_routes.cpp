// The member's own permission keys and the organisation's role matrix.

#include "domain/permissions.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "store/permissions_store.hpp"

namespace rotaly::http {

// Three routes over the permission catalogue and the org's stored role grants.
void register_permissions_routes(Api& api) {
    api.get("/api/permissions/me", Access::member, [](RequestContext& ctx) {
        // In catalogue order, so the list reads the same way as the matrix.
        auto out = json::array();
        for (const auto& p : permissions::catalogue())
            if (ctx.auth().can(p.key)) out.push_back(std::string(p.key));
        return Reply::json(out);
    });

    // Reading the matrix needs manager or above, but changing it needs settings.manage. Stored
    // grants for keys not in the catalogue are left out.
    api.get("/api/permissions/roles", Access::at_least("manager"), [](RequestContext& ctx) {
        auto out = json::array();
        for (const auto& g : store::permissions::list(ctx.db(), ctx.org_id()))
            if (permissions::is_known_key(g.permission))
                out.push_back(
                    {{"role", g.role}, {"permission", g.permission}, {"granted", g.granted}});
        return Reply::json(out);
    });

    api.put("/api/permissions/roles", Access::needs("settings.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto role = body.text("role");
        auto key = body.text("permission");
        bool granted = body.boolean("granted");
        auto& db = ctx.db();
        // The grant is written inside a Transaction opened for the org. commit follows only once
        // set_grant's result has been taken.
        store::Transaction tx(db, ctx.org_id());
        permissions::set_grant(db, ctx.org_id(), role, key, granted).take();
        tx.commit();
        // Echoes the request's values rather than re-reading the stored grant.
        return Reply::json({{"role", role}, {"permission", key}, {"granted", granted}});
    });
}

}  // namespace rotaly::http
