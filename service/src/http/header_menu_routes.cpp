// The header menus' calls: notifications, support messages and the user's own profile.

#include "app/app.hpp"
#include "domain/profile.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "store/accounts_store.hpp"
#include "store/messages_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::http {

namespace {

// At most 100 notifications are listed. The subject and message limits are checked with size(), so
// they count bytes of the trimmed text.
constexpr int notification_list_limit = 100;
constexpr std::size_t max_subject = 200;
constexpr std::size_t max_message = 10000;

json profile_json(const store::UserRow& u) {
    return {{"id", u.id},
            {"full_name", u.full_name},
            {"email", u.email},
            {"role", u.role},
            {"org_id", u.org_id}};
}

// Body text as sent, except that a present member must be text.
std::optional<std::string> exact_text(const Body& body, const std::string& key) {
    // Missing or null gives nullopt, but "" and untrimmed text pass through as sent, unlike
    // opt_text.
    if (!body.has_value(key)) return std::nullopt;
    if (!body.json().at(key).is_string()) throw Failure(invalid(key + " must be text"));
    return body.json().at(key).get<std::string>();
}

}  // namespace

void register_header_menu_routes(Api& api) {
    api.get("/api/notifications", Access::member, [](RequestContext& ctx) {
        auto out = json::array();
        // Scoped by organisation and the caller's own id.
        for (const auto& n : store::notifications::for_user(ctx.db(), ctx.org_id(), ctx.auth().id,
                                                            notification_list_limit))
            out.push_back({{"id", n.id},
                           {"title", n.title},
                           {"body", n.body},
                           {"created_at", n.created_at},
                           {"read", n.read_at.has_value()}});
        return Reply::json(out);
    });

    api.get("/api/notifications/unread-count", Access::member, [](RequestContext& ctx) {
        return Reply::json(
            {{"count", store::notifications::unread_count(ctx.db(), ctx.org_id(), ctx.auth().id)}});
    });

    api.post("/api/notifications/read-all", Access::member, [](RequestContext& ctx) {
        store::notifications::mark_all_read(ctx.db(), ctx.org_id(), ctx.auth().id, now_iso());
        return Reply::none();
    });

    api.post("/api/notifications/{id}/read", Access::member, [](RequestContext& ctx) {
        // A false result, with no matching notification for this user in this organisation,
        // becomes 404.
        if (!store::notifications::mark_read(ctx.db(), ctx.org_id(), ctx.auth().id, ctx.param("id"),
                                             now_iso()))
            throw Failure(not_found("Notification not found."));
        return Reply::none();
    });

    api.post("/api/support", Access::member, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto subject = body.opt_text("subject");
        auto message = body.opt_text("message");
        // opt_text turns a blank subject or message into nullopt, so whitespace alone is refused
        // here.
        if (!subject || !message) throw Failure(invalid("Please add a subject and a description."));
        if (subject->size() > max_subject)
            throw Failure(invalid("The subject is too long (at most 200 characters)."));
        if (message->size() > max_message)
            throw Failure(invalid("The description is too long (at most 10,000 characters)."));
        // A missing or null context is stored as {}; it is kept as dumped JSON text.
        auto context = body.opt_object("context").value_or(json::object());
        const auto& me = ctx.auth();
        auto& db = ctx.db();
        // A missing organisation gives an empty name rather than a refusal.
        auto org = store::orgs::find(db, me.org_id);
        // The ticket starts as "open", stamped with the current time and a fresh id.
        store::SupportTicketRow t{
            new_id(), me.org_id, me.id,    me.full_name,   me.email, org ? org->name : "",
            me.role,  *subject,  *message, context.dump(), "open",   now_iso()};
        store::support::insert(db, t);
        return Reply::none();
    });

    api.get("/api/profile", Access::member, [](RequestContext& ctx) {
        auto user = store::users::find(ctx.db(), ctx.org_id(), ctx.auth().id);
        if (!user) throw Failure(not_found("Your account was not found."));
        return Reply::json(profile_json(*user));
    });

    api.put("/api/profile", Access::member, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        profile::Change change;
        // Only full_name is trimmed; a null full_name leaves the field unset.
        if (body.has_value("full_name")) {
            change.full_name = exact_text(body, "full_name");
            change.full_name = trim(*change.full_name);
        }
        change.email = exact_text(body, "email");
        change.current_password = exact_text(body, "current_password");
        change.new_password = exact_text(body, "new_password");
        auto& db = ctx.db();
        // The transaction is committed only after take() succeeds.
        store::Transaction tx(db, ctx.org_id());
        const auto& me = ctx.auth();
        // The caller's session id goes to profile::update along with the change.
        auto user = profile::update(db, ctx.app().config().password_cost, me.org_id, me.id,
                                    me.session_id, change)
                        .take();
        tx.commit();
        // The reply comes from the user that update returned.
        return Reply::json(profile_json(user));
    });
}

}  // namespace rotaly::http
