// The demo's settings that act: five staff alerts (one off), saved automation rules, Slack
// and Teams connected to the local stand-in receiver (scripts/rotaly-hook-sink on
// 127.0.0.1:8790), three webhooks there (one paused), a week of deliveries (one dead, some
// retried, a test) and alerts already sent to staff.

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "demo/seed.hpp"
#include "domain/automations.hpp"
#include "domain/integrations.hpp"
#include "domain/notifications.hpp"
#include "domain/shift_events.hpp"
#include "domain/shifts.hpp"
#include "store/integrations_store.hpp"
#include "store/outbox_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

using nlohmann::json;
using std::chrono::hours;
using std::chrono::minutes;

// Base of every chat and webhook URL built below, so all of the demo's deliveries point at a
// receiver on the same machine.
constexpr const char* kSink = "http://127.0.0.1:8790";

// Shorthand for the text form the store rows keep; every timestamp in this step passes through it.
std::string at(Instant t) {
    return format_instant(t);
}

}  // namespace

// Runs once shifts exist. Deliveries and alerts are attached to shifts that started in the last
// seven days, so with none there, only the test delivery is written and no alerts are sent.
void seed_demo_integrations(SeedContext& ctx) {
    auto& db = ctx.db;
    const auto& org = ctx.org.org_id;
    const auto& box = ctx.app.secrets();
    auto now = rotaly::now();

    // Writes a row for every alert type. All are switched on except ending_soon, and missed_shift
    // gets an offset of 30 in place of its default, so the settings screen shows one alert turned
    // off.
    for (const auto& t : alert_settings::types())
        store::alert_settings::put(
            db, org,
            {t.key, t.key != "ending_soon", t.key == "missed_shift" ? 30 : t.default_offset});

    // Saves the rules currently in effect, then upserts two more that route staff_unassigned to
    // Slack and updated to Teams.
    for (const auto& r : automations::effective_rules(db, org))
        store::automation_rules::upsert(db, org, r);
    store::automation_rules::upsert(db, org, {"staff_unassigned", "slack", true});
    store::automation_rules::upsert(db, org, {"updated", "teams", true});

    // The connection URL is sealed with the app's secrets box before it is stored, and both chats
    // show as connected nine days ago.
    store::chat_connections::put(db, org, "slack",
                                 box.seal(std::string(kSink) + "/slack/T0DEMO/B0DEMO/rotaly"),
                                 at(now - hours(24 * 9)));
    store::chat_connections::put(db, org, "teams",
                                 box.seal(std::string(kSink) + "/teams/demo-care-team"),
                                 at(now - hours(24 * 9)));

    struct Hook {
        std::string path, secret;
        std::vector<std::string> events;
        bool active;
    };
    // Three webhooks: the first has an empty event list, the second three events, and the third is
    // inactive. Only the first two receive deliveries below, chosen by index.
    const std::vector<Hook> hooks = {
        {"/hooks/payroll", "payroll-signing-secret-2291", {}, true},
        {"/hooks/client-portal",
         "portal-secret-7f3a9c",
         {"published", "cancelled", "updated"},
         true},
        {"/hooks/old-crm", "crm-legacy-secret-0042", {"staff_assigned"}, false},
    };
    // Kept in the order of hooks, so index 0 is the payroll hook and index 1 the portal hook.
    std::vector<std::string> hook_ids;
    for (const auto& h : hooks) {
        store::WebhookRow w;
        w.id = new_id();
        w.org_id = org;
        w.url = kSink + h.path;
        w.secret_sealed = box.seal(h.secret);
        // Keeps the last four characters of the secret for display; each secret must be at least
        // four long or substr throws.
        w.secret_tail = h.secret.substr(h.secret.size() - 4);
        // The event list is stored as JSON text, so the first hook's is an empty array.
        w.events = json(h.events).dump();
        w.active = h.active;
        // Created ten days ago, a day before the chat connections, so every delivery below falls
        // after it.
        w.created_at = at(now - hours(24 * 10));
        store::webhooks::insert(db, w);
        hook_ids.push_back(w.id);
    }

    // A week of settled deliveries: what the log, the dead-letter view and replay show.
    auto past = store::shifts::starting_between(db, org, at(now - hours(24 * 7)), at(now));
    // Cycled by delivery number: n = 8 picks index 2, staff_assigned.
    const std::vector<std::string> events = {"published", "updated",   "staff_assigned",
                                             "cancelled", "published", "staff_unassigned"};
    int n = 0;
    for (const auto& s : past) {
        // At most twelve shifts get deliveries.
        if (n >= 12) break;
        const auto& event = events[static_cast<std::size_t>(n) % events.size()];
        // Events are twelve hours apart, starting three hours into the window: n = 0 is 165 hours
        // ago, and n = 11 falls 135 hours after the window opens, still inside the week.
        auto when = now - hours(24 * 7) + hours(12 * n + 3);
        json payload = {{"id", new_id()},
                        {"event", event},
                        {"occurred_at", at(when)},
                        {"operation_id", new_id()},
                        {"shift",
                         {{"id", s.id},
                          {"status", event == "cancelled" ? "cancelled" : "published"},
                          {"start_at", s.start_at},
                          {"end_at", s.end_at},
                          {"timezone", ctx.org.timezone}}}};
        // One delivery per webhook index 0 and 1, both sharing one payload and event id; a
        // staff_assigned event skips the portal hook.
        for (std::size_t i = 0; i < 2; ++i) {
            if (i == 1 && event == "staff_assigned") continue;
            store::DeliveryRow d;
            d.id = new_id();
            d.org_id = org;
            d.target = "webhook";
            d.webhook_id = hook_ids[i];
            d.event = event;
            d.event_id = payload["id"].get<std::string>();
            d.payload = payload.dump();
            d.created_at = at(when);
            d.attempts = 1;
            d.status = "delivered";
            d.last_code = 200;
            auto done = when + std::chrono::seconds(1);
            // n = 1, 5 and 9 show as retried: three attempts, settled 35 seconds after the event.
            if (n % 4 == 1) {  // retried: a 503 first, then delivered
                d.attempts = 3;
                done = when + std::chrono::seconds(35);
            }
            // n = 5 is staff_unassigned. Its portal copy turns dead with one attempt and a 410,
            // keeps the 35-second settle time set by the retry branch, and gets no delivered_at.
            if (n == 5 && i == 1) {  // the portal went away for good
                d.status = "dead";
                d.attempts = 1;
                d.last_code = 410;
                d.last_error = "HTTP 410";
            }
            d.updated_at = d.next_attempt_at = at(done);
            if (d.status == "delivered") d.delivered_at = d.updated_at;
            store::deliveries::insert(db, d);
        }
        // Only published and cancelled events are also mirrored to both chats, with the body each
        // platform's formatter builds from the shift's description.
        if (event == "published" || event == "cancelled") {
            for (const std::string platform : {"slack", "teams"}) {
                store::DeliveryRow c;
                c.id = new_id();
                c.org_id = org;
                c.target = platform;
                c.event = event;
                c.payload = shift_events::chat_body(platform, shift_events::event_title(event),
                                                    {shifts::describe(db, s)})
                                .dump();
                c.status = "delivered";
                c.attempts = 1;
                c.last_code = 200;
                c.created_at = at(when);
                c.updated_at = c.next_attempt_at = at(when + std::chrono::seconds(1));
                c.delivered_at = c.updated_at;
                store::deliveries::insert(db, c);
            }
        }
        ++n;
    }
    {
        // One test delivery to the payroll hook six days ago, built with the test payload helper.
        store::DeliveryRow t;
        t.id = new_id();
        t.org_id = org;
        t.target = "webhook";
        t.webhook_id = hook_ids[0];
        t.event = "test";
        t.event_id = new_id();
        t.payload = shift_events::test_payload(*t.event_id).dump();
        t.status = "delivered";
        t.attempts = 1;
        t.last_code = 200;
        t.created_at = at(now - hours(24 * 6));
        t.updated_at = t.next_attempt_at = at(now - hours(24 * 6) + std::chrono::seconds(1));
        t.delivered_at = t.updated_at;
        store::deliveries::insert(db, t);
    }

    // Alerts sent over the last days: in the staff member's list and as mail.
    int sent = 0;
    // Up to four alerts over the recent shifts, alternating by count: sent = 0 and 2 give
    // starting_soon, 1 and 3 give overdue.
    for (const auto& s : past) {
        if (sent >= 4) break;
        for (const auto& p : store::shift_labels::assigned(db, org, s.id)) {
            // Staff without an email are skipped. The count check here stops a shift with several
            // assignees from pushing the total past four.
            if (!p.email || sent >= 4) continue;
            const auto* type = alert_settings::find_type(sent % 2 ? "overdue" : "starting_soon");
            // Records the alert as sent, then puts it in the staff member's list and queues the
            // same text as mail.
            store::staff_alerts::mark_sent(db, org, s.id, p.id, type->key, s.start_at, s.start_at);
            std::string body = sent % 2 ? "Your shift started and you have not clocked in."
                                        : "Your shift starts soon. Remember to clock in.";
            notifications::notify_staff(db, org, p.id, "shift_alert", type->label, body, s.id);
            store::outbox::insert(
                db, {new_id(), org, *p.email, type->label, body, std::nullopt, s.start_at});
            ++sent;
        }
    }
}

}  // namespace rotaly::demo
