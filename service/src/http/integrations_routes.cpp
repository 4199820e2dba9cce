// Settings that act: staff alert timing, automation rules, chat connections, outgoing
// webhooks and their deliveries. Reads need manager rank; changes need settings.manage.

#include <set>

#include "app/app.hpp"
#include "domain/automations.hpp"
#include "domain/integrations.hpp"
#include "http/api.hpp"
#include "http/body.hpp"

namespace rotaly::http {

namespace {

// A member this call does not know is refused, so a typo never passes silently.
void only_keys(const json& object, std::initializer_list<const char*> allowed,
               const std::string& where = "") {
    // Each member name is checked against the allowed list. where is added to the message, giving
    // for example "Unknown member colour in an alert setting".
    for (const auto& [key, _] : object.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) throw Failure(invalid("Unknown member " + key + where));
    }
}

// Bundles the app's secrets and its allow_private_targets setting for the integrations calls that
// take an Env: chat_url, connect_chat, add_webhook, update_webhook and rotate_secret.
integrations::Env env_of(RequestContext& ctx) {
    return {ctx.app().secrets(), ctx.app().config().allow_private_targets};
}

// Builds a list of {alert_type, enabled, offset_minutes} objects in row order. Both the GET and
// the PUT of notification settings answer with it.
json alerts_json(const std::vector<store::AlertSettingRow>& rows) {
    json out = json::array();
    for (const auto& r : rows)
        out.push_back({{"alert_type", r.alert_type},
                       {"enabled", r.enabled},
                       {"offset_minutes", r.offset_minutes}});
    return out;
}

// An empty optional becomes JSON null rather than being left out. next_attempt_at is shown only
// while status is "pending", so a row with any other status answers null there, whatever the row
// holds.
json delivery_json(const store::DeliveryRow& d) {
    return {{"id", d.id},
            {"event", d.event},
            {"event_id", d.event_id ? json(*d.event_id) : json(nullptr)},
            {"status", d.status},
            {"attempts", d.attempts},
            {"last_code", d.last_code ? json(*d.last_code) : json(nullptr)},
            {"last_error", d.last_error ? json(*d.last_error) : json(nullptr)},
            {"created_at", d.created_at},
            {"updated_at", d.updated_at},
            {"next_attempt_at", d.status == "pending" ? json(d.next_attempt_at) : json(nullptr)},
            {"delivered_at", d.delivered_at ? json(*d.delivered_at) : json(nullptr)}};
}

Reply deliveries_reply(RequestContext& ctx, const std::string& target,
                       const std::string& webhook_id) {
    // target is a chat platform name or "webhook", and webhook_id is empty for chat. A missing
    // ?status= is passed on as "", so how that case filters is decided inside
    // integrations::deliveries.
    auto rows = integrations::deliveries(ctx.db(), ctx.org_id(), target, webhook_id,
                                         ctx.query("status").value_or(""))
                    .take();
    json out = json::array();
    for (const auto& d : rows) out.push_back(delivery_json(d));
    return Reply::json(out);
}

// Builds the webhook fields that create and update share. When with_active is set, active must be
// sent as a boolean; otherwise it starts as true and the caller may override it.
integrations::WebhookInput webhook_input(const Body& body, bool with_active) {
    integrations::WebhookInput in;
    in.url = body.text("url");
    // secret is read only when it is present with a value, and it must then be a string. Otherwise
    // in.secret keeps its default.
    if (body.has_value("secret")) {
        if (!body.json().at("secret").is_string()) throw Failure(invalid("secret must be text"));
        in.secret = body.json().at("secret").get<std::string>();
    }
    // A missing events list becomes an empty one.
    in.events = body.opt_text_list("events").value_or(std::vector<std::string>{});
    in.active = with_active ? body.boolean("active") : true;
    return in;
}

void register_chat(Api& api, const std::string& platform) {
    const std::string base = "/api/integrations/" + platform;
    // Each handler captures platform by value, because the string passed to register_chat is gone
    // once registration returns.
    api.get(base, Access::at_least("manager"), [platform](RequestContext& ctx) {
        auto url = integrations::chat_url(ctx.db(), env_of(ctx), ctx.org_id(), platform);
        // An organisation with no connection for this platform gets an empty reply, not an error.
        if (!url) return Reply::none();
        return Reply::json({{"webhook_url", *url}});
    });
    api.put(base, Access::needs("settings.manage"), [platform](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // webhook_url is the only member accepted. The reply carries the value that connect_chat
        // returns, not the text as sent.
        only_keys(body.json(), {"webhook_url"});
        auto stored = integrations::connect_chat(ctx.db(), env_of(ctx), ctx.org_id(), platform,
                                                 body.text("webhook_url"))
                          .take();
        return Reply::json({{"webhook_url", stored}});
    });
    api.del(base, Access::needs("settings.manage"), [platform](RequestContext& ctx) {
        integrations::disconnect_chat(ctx.db(), ctx.org_id(), platform);
        return Reply::none();
    });
    api.get(base + "/deliveries", Access::at_least("manager"),
            [platform](RequestContext& ctx) { return deliveries_reply(ctx, platform, ""); });
    // Answers 202 with the id from send_test. Chat tests pass an empty webhook id.
    api.post(base + "/test", Access::needs("settings.manage"), [platform](RequestContext& ctx) {
        auto id = integrations::send_test(ctx.db(), ctx.org_id(), platform, "").take();
        return Reply::json({{"id", id}}, 202);
    });
}

}  // namespace

void register_integrations_routes(Api& api) {
    api.get("/api/settings/notifications", Access::at_least("manager"), [](RequestContext& ctx) {
        return Reply::json(alerts_json(alert_settings::effective(ctx.db(), ctx.org_id())));
    });

    api.put("/api/settings/notifications", Access::needs("settings.manage"),
            [](RequestContext& ctx) {
                auto body = Body::parse(ctx.req);
                // The body must be {"settings": [...]}. Any member other than the known ones is
                // refused, both in the wrapper and in each element.
                only_keys(body.json(), {"settings"});
                if (!body.has("settings") || !body.json().at("settings").is_array())
                    throw Failure(invalid("settings must be a list of alert settings"));
                std::vector<store::AlertSettingRow> list;
                for (const auto& item : body.json().at("settings")) {
                    if (!item.is_object())
                        throw Failure(invalid("Each alert setting must be an object"));
                    only_keys(item, {"alert_type", "enabled", "offset_minutes"},
                              " in an alert setting");
                    // Wrapping the element in a Body reuses its typed readers, so each field is
                    // checked the same way as a top-level member.
                    Body b(item);
                    list.push_back(
                        {b.text("alert_type"), b.boolean("enabled"), b.integer("offset_minutes")});
                }
                auto& db = ctx.db();
                // The whole list is saved inside one transaction, and commit is reached only after
                // take() has returned from save.
                store::Transaction tx(db, ctx.org_id());
                auto stored = alert_settings::save(db, ctx.org_id(), list).take();
                tx.commit();
                // The reply shows the rows that save returned, not the list as sent.
                return Reply::json(alerts_json(stored));
            });

    api.get("/api/automations/catalog", Access::at_least("manager"), [](RequestContext&) {
        json out = json::array();
        for (const auto& a : automations::catalogue())
            out.push_back(
                {{"key", a.key}, {"label", a.label}, {"supported_events", a.supported_events}});
        return Reply::json(out);
    });

    api.get("/api/automations/rules", Access::at_least("manager"), [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& r : automations::effective_rules(ctx.db(), ctx.org_id()))
            out.push_back({{"event", r.event}, {"action", r.action}, {"enabled", r.enabled}});
        return Reply::json(out);
    });

    api.put("/api/automations/rules", Access::needs("settings.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        only_keys(body.json(), {"event", "action", "enabled"});
        // Each request sets one rule, named by its event and action, together with its enabled
        // flag.
        store::RuleRow rule{body.text("event"), body.text("action"), body.boolean("enabled")};
        auto& db = ctx.db();
        store::Transaction tx(db, ctx.org_id());
        automations::set_rule(db, ctx.org_id(), rule).take();
        tx.commit();
        return Reply::none();
    });

    // Each call adds the same five routes, under /api/integrations/slack and
    // /api/integrations/teams.
    register_chat(api, "slack");
    register_chat(api, "teams");

    api.get("/api/integrations/webhooks", Access::at_least("manager"), [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& w : integrations::webhooks(ctx.db(), ctx.org_id()))
            out.push_back({{"id", w.id},
                           {"url", w.url},
                           {"secret", w.secret_mask},
                           {"events", w.events},
                           {"active", w.active}});
        return Reply::json(out);
    });

    api.post(
        "/api/integrations/webhooks", Access::needs("settings.manage"), [](RequestContext& ctx) {
            auto body = Body::parse(ctx.req);
            only_keys(body.json(), {"url", "secret", "events", "active"});
            auto in = webhook_input(body, false);
            // On POST, active is optional: webhook_input sets it to true and an explicit value
            // here replaces it. PUT requires it instead.
            if (auto active = body.opt_boolean("active")) in.active = *active;
            auto id = integrations::add_webhook(ctx.db(), env_of(ctx), ctx.org_id(), in).take();
            return Reply::json({{"id", id}}, 201);
        });

    api.put("/api/integrations/webhooks/{id}", Access::needs("settings.manage"),
            [](RequestContext& ctx) {
                auto body = Body::parse(ctx.req);
                // id is accepted in the body but never read. The webhook changed is always the one
                // named in the path.
                only_keys(body.json(), {"id", "url", "secret", "events", "active"});
                integrations::update_webhook(ctx.db(), env_of(ctx), ctx.org_id(), ctx.param("id"),
                                             webhook_input(body, true))
                    .take();
                return Reply::none();
            });

    api.del("/api/integrations/webhooks/{id}", Access::needs("settings.manage"),
            [](RequestContext& ctx) {
                integrations::remove_webhook(ctx.db(), ctx.org_id(), ctx.param("id")).take();
                return Reply::none();
            });

    api.get("/api/integrations/webhooks/{id}/deliveries", Access::at_least("manager"),
            [](RequestContext& ctx) { return deliveries_reply(ctx, "webhook", ctx.param("id")); });

    api.post(
        "/api/integrations/webhooks/{id}/test", Access::needs("settings.manage"),
        [](RequestContext& ctx) {
            auto id =
                integrations::send_test(ctx.db(), ctx.org_id(), "webhook", ctx.param("id")).take();
            return Reply::json({{"id", id}}, 202);
        });

    api.post("/api/integrations/webhooks/{id}/rotate-secret", Access::needs("settings.manage"),
             [](RequestContext& ctx) {
                 auto secret = integrations::rotate_secret(ctx.db(), env_of(ctx), ctx.org_id(),
                                                           ctx.param("id"))
                                   .take();
                 // This is the only route here whose reply holds a secret value: the new one from
                 // rotate_secret.
                 return Reply::json({{"secret", secret}});
             });

    api.post("/api/integrations/deliveries/{deliveryId}/replay", Access::needs("settings.manage"),
             [](RequestContext& ctx) {
                 // Answers 202 with the id that replay returns. The delivery is named by its own
                 // id, not by its webhook or platform.
                 auto id =
                     integrations::replay(ctx.db(), ctx.org_id(), ctx.param("deliveryId")).take();
                 return Reply::json({{"id", id}}, 202);
             });
}

}  // namespace rotaly::http
