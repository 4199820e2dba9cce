// Reads of the shared reference records: staff, clients, locations, service types, skills.
// Every signed-in member may read them; changes live with the screens that edit them.

#include "http/api.hpp"
#include "http/conditional.hpp"
#include "http/reference_json.hpp"
#include "store/reference_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

// Every route here needs only Access::member, and each store call is given ctx.org_id(), so reads
// are limited to the caller's organisation.
void register_reference_routes(Api& api) {
    api.get("/api/staff", Access::member, [](RequestContext& ctx) {
        // The list is built inside the callback, so it is read only when versioned_read calls it.
        // The body is already JSON text from staff_list_text, hence Reply::text labelled
        // application/json rather than Reply::json.
        return versioned_read(ctx, "", [&] {
            return Reply::text(staff_list_text(store::staff::list(ctx.db(), ctx.org_id())),
                               "application/json");
        });
    });
    api.get("/api/staff/{id}", Access::member, [](RequestContext& ctx) {
        auto s = store::staff::find(ctx.db(), ctx.org_id(), ctx.param("id"));
        // A missing row is thrown as a Failure carrying not_found rather than returned.
        if (!s) throw Failure(not_found("Staff member not found."));
        return Reply::json(to_json(*s));
    });
    api.get("/api/clients", Access::member, [](RequestContext& ctx) {
        return versioned_read(ctx, "", [&] {
            return Reply::text(client_list_text(store::clients::list(ctx.db(), ctx.org_id())),
                               "application/json");
        });
    });
    api.get("/api/clients/{id}", Access::member, [](RequestContext& ctx) {
        auto c = store::clients::find(ctx.db(), ctx.org_id(), ctx.param("id"));
        if (!c) throw Failure(not_found("Client not found."));
        return Reply::json(to_json(*c));
    });
    // These three smaller lists skip versioned_read and are built as a json array through
    // to_json_list.
    api.get("/api/locations", Access::member, [](RequestContext& ctx) {
        return Reply::json(to_json_list(store::locations::list(ctx.db(), ctx.org_id())));
    });
    api.get("/api/service-types", Access::member, [](RequestContext& ctx) {
        return Reply::json(to_json_list(store::service_types::list(ctx.db(), ctx.org_id())));
    });
    api.get("/api/skills", Access::member, [](RequestContext& ctx) {
        return Reply::json(to_json_list(store::skills::list(ctx.db(), ctx.org_id())));
    });
}

}  // namespace rotaly::http
