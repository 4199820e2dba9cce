// The operator console's calls under /api/admin: the operator's sign-in, organisations and
// their suspension, and support tickets of every organisation. Every route but the sign-in
// is Access::operator_console. (The agent catalogue's /api/admin/agent-types and the
// service-wide /api/admin/agent-runs live with the agents.)

#include "app/app.hpp"
#include "domain/console.hpp"
#include "domain/operators.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "store/admin_store.hpp"

namespace rotaly::http {

namespace {
// How long a console session lasts.
constexpr int operator_session_hours = 12;

json ticket_json(const store::SupportTicketRow& t) {
    // The context is stored as the member's form sent it: an object.
    json context = json::parse(t.context, nullptr, false);
    if (!context.is_object()) context = json::object();
    return {{"id", t.id},
            {"subject", t.subject},
            {"message", t.message},
            {"status", t.status},
            {"user_name", t.sender_name},
            {"user_email", t.sender_email},
            {"org_name", t.org_name},
            {"role", t.role},
            {"created_at", t.created_at},
            {"context", context}};
}
}  // namespace

void register_admin_routes(Api& api) {
    api.post("/api/admin/login", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto password = body.raw_text("password");
        auto& app = ctx.app();
        // No transaction: the limiter's counters are single statements, and the password
        // check must not hold the write lock while it hashes.
        auto signed_in =
            operators::sign_in(ctx.db(), app.config().password_cost, app.login_limiter(), email,
                               password, ctx.req.remote_addr, operator_session_hours)
                .take();
        return Reply::json({{"token", signed_in.token},
                            {"id", signed_in.account.id},
                            {"full_name", signed_in.account.full_name}})
            .header("Cache-Control", "no-store");
    });

    api.get("/api/admin/orgs", Access::operator_console, [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& o : store::console::organisations(ctx.db()))
            out.push_back({{"id", o.id},
                           {"name", o.name},
                           {"created_at", o.created_at},
                           {"user_count", o.user_count},
                           {"staff_count", o.staff_count},
                           {"active", o.status == "active"}});
        return Reply::json(out);
    });

    for (const auto& [action, active] : {std::pair{"suspend", false}, {"reactivate", true}}) {
        api.post(std::string("/api/admin/orgs/{id}/") + action, Access::operator_console,
                 [active = active](RequestContext& ctx) {
                     console::set_org_active(ctx.db(), ctx.param("id"), active).take();
                     return Reply::none();
                 });
    }

    api.get("/api/admin/support-tickets", Access::operator_console, [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& t : store::console::tickets(ctx.db())) out.push_back(ticket_json(t));
        return Reply::json(out);
    });

    api.post("/api/admin/support-tickets/{id}/status", Access::operator_console,
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 auto status = body.text("status");
                 console::set_ticket_status(ctx.db(), ctx.param("id"), status).take();
                 return Reply::none();
             });
}

}  // namespace rotaly::http
