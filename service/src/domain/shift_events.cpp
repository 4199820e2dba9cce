/*
 * Turns shift changes into queued rows of the caller's transaction. Batch::record builds, for each
 * non-draft shift, an item with a fresh event id, a JSON payload snapshot, a one-line summary in
 * the shift's zone and the staff it concerns. queue then writes an event row and matching webhook
 * deliveries per item, folds the items per person into one notification and one mail, and per
 * event kind into one office notification and one chat post per connected platform. Every row
 * carries the batch's operation id, and queue empties the batch afterwards.
 */
#include "domain/shift_events.hpp"

#include <date/tz.h>

#include <algorithm>
#include <map>

#include "domain/automations.hpp"
#include "domain/notifications.hpp"
#include "domain/shifts.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::shift_events {

using nlohmann::json;

namespace {

// Chat posts list at most this many lines; the rest collapse into one "…and N more" line.
constexpr std::size_t kChatLines = 10;

// Pads to two digits: 7 gives "07", 13 stays "13".
std::string two(long v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// An unparsable instant is returned unchanged, so a bad end time shows as stored instead of
// failing. The time of day is local minus the start of its local day; 13:45:30 gives "13:45",
// seconds dropped.
std::string local_time_of_day(const date::time_zone* zone, const std::string& instant) {
    auto t = zones::parse_instant(instant);
    if (!t) return instant;
    auto local = zones::instant_to_local(zone, *t);
    date::hh_mm_ss<std::chrono::seconds> hms{local - date::floor<date::days>(local)};
    return two(hms.hours().count()) + ":" + two(hms.minutes().count());
}

// No id gives null; an id without a name still gives the reference, with a null name.
json named(const std::optional<std::string>& id, const std::optional<std::string>& name) {
    if (!id) return nullptr;
    return {{"id", *id}, {"name", name ? json(*name) : json(nullptr)}};
}

std::string staff_line(const std::string& event, const std::string& line) {
    if (event == "published") return "New shift: " + line;
    if (event == "updated") return "Changed: " + line;
    if (event == "cancelled") return "Cancelled: " + line;
    if (event == "staff_assigned") return "Assigned to you: " + line;
    // The fallback covers staff_unassigned and any other event.
    return "No longer assigned to you: " + line;
}

std::string staff_title(const std::string& event) {
    if (event == "published") return "New shift published";
    if (event == "updated") return "Your shift changed";
    if (event == "cancelled") return "Your shift was cancelled";
    if (event == "staff_assigned") return "You were assigned a shift";
    // The same fallback as staff_line: any other event reads as an unassignment.
    return "You were unassigned from a shift";
}

}  // namespace

std::string event_title(const std::string& event) {
    if (event == "cancelled") return "Shift cancelled";
    if (event == "updated") return "Shift updated";
    if (event == "published") return "Shift published";
    if (event == "staff_assigned") return "Staff assigned";
    if (event == "staff_unassigned") return "Staff unassigned";
    if (event == "test") return "Test message from Rotaly";
    // An unknown event shows its own key.
    return event;
}

// The counts use all lines, not only the shown ones: 13 lines show 10 plus "…and 3 more", and the
// Slack text reads "title: first (+12)".
json chat_body(const std::string& platform, const std::string& title,
               const std::vector<std::string>& lines) {
    std::vector<std::string> shown(
        lines.begin(), lines.begin() + static_cast<long>(std::min(lines.size(), kChatLines)));
    if (lines.size() > kChatLines)
        shown.push_back("…and " + std::to_string(lines.size() - kChatLines) + " more");
    // Slack gets a one-line text plus blocks: a header and one section with the bulleted list,
    // omitted when there are no lines.
    if (platform == "slack") {
        std::string text = title;
        std::string list;
        for (const auto& l : shown) list += (list.empty() ? "• " : "\n• ") + l;
        if (!shown.empty())
            text += ": " + shown.front() +
                    (lines.size() > 1 ? " (+" + std::to_string(lines.size() - 1) + ")" : "");
        json blocks = json::array();
        blocks.push_back({{"type", "header"}, {"text", {{"type", "plain_text"}, {"text", title}}}});
        if (!list.empty())
            blocks.push_back({{"type", "section"}, {"text", {{"type", "mrkdwn"}, {"text", list}}}});
        return {{"text", text}, {"blocks", blocks}};
    }
    // Any platform other than "slack" gets a message with an Adaptive Card attachment: a bold
    // title, then one wrapped block per line.
    json body = json::array();
    body.push_back(
        {{"type", "TextBlock"}, {"text", title}, {"weight", "Bolder"}, {"size", "Medium"}});
    for (const auto& l : shown)
        body.push_back({{"type", "TextBlock"}, {"text", "• " + l}, {"wrap", true}});
    json card = {{"$schema", "http://adaptivecards.io/schemas/adaptive-card.json"},
                 {"type", "AdaptiveCard"},
                 {"version", "1.4"},
                 {"body", body}};
    return {
        {"type", "message"},
        {"attachments", json::array({{{"contentType", "application/vnd.microsoft.card.adaptive"},
                                      {"contentUrl", nullptr},
                                      {"content", card}}})}};
}

// A test delivery has no operation and no shift, so both are null.
json test_payload(const std::string& event_id) {
    return {{"id", event_id},
            {"event", "test"},
            {"occurred_at", now_iso()},
            {"operation_id", nullptr},
            {"shift", nullptr}};
}

// One operation id per batch; every event and delivery it queues carries it.
Batch::Batch(store::Connection& db, std::string org_id)
    : db_(db), org_id_(std::move(org_id)), operation_id_(new_id()) {}

void Batch::record(const std::string& event, const store::ShiftRow& s, const Extra& extra) {
    // Drafts are skipped before any lookup, so they cost no queries.
    if (s.status == "draft") return;
    Item item;
    item.event = event;
    item.event_id = new_id();
    item.shift_id = s.id;
    auto zone = shifts::zone_for(db_, org_id_, s.location_id);
    auto labels =
        store::shift_labels::of(db_, org_id_, s.location_id, s.client_id, s.service_type_id);
    auto people = store::shift_labels::assigned(db_, org_id_, s.id);
    json staff = json::array();
    for (const auto& p : people) staff.push_back({{"id", p.id}, {"full_name", p.full_name}});

    // The line is shifts::describe's text with the end time of day appended after a dash, then the
    // location and service type names when known; client names stay out of the line.
    item.line = shifts::describe(db_, s) + "–" + local_time_of_day(zone, s.end_at);
    if (labels.location_name) item.line += " · " + *labels.location_name;
    if (labels.service_type_name) item.line += " · " + *labels.service_type_name;

    item.payload = {{"id", item.event_id},
                    {"event", event},
                    {"occurred_at", now_iso()},
                    {"operation_id", operation_id_},
                    {"shift",
                     {{"id", s.id},
                      {"status", s.status},
                      {"start_at", s.start_at},
                      {"end_at", s.end_at},
                      {"timezone", zone ? zone->name() : "UTC"},
                      {"series_id", s.series_id ? json(*s.series_id) : json(nullptr)},
                      {"location", named(s.location_id, labels.location_name)},
                      {"client", named(s.client_id, labels.client_name)},
                      {"service_type", named(s.service_type_id, labels.service_type_name)},
                      {"staff", staff}}}};
    if (extra.mode) item.payload["mode"] = *extra.mode;
    // With a named person the payload's staff list is replaced by that person, the line is
    // prefixed with their name and only they are told; if the person is not found, the item keeps
    // the assigned list and tells nobody.
    if (extra.staff_id) {
        auto person = store::shift_labels::person(db_, org_id_, *extra.staff_id);
        if (person) {
            item.payload["staff"] = {{"id", person->id}, {"full_name", person->full_name}};
            item.line = person->full_name + " — " + item.line;
            item.told.push_back(*person);
        }
    } else if (!people.empty()) {
        std::string names;
        for (const auto& p : people) names += (names.empty() ? "" : ", ") + p.full_name;
        item.told = people;
        items_.push_back(std::move(item));
        items_.back().line += " · " + names;
        return;
    }
    items_.push_back(std::move(item));
}

void Batch::queue() {
    // An empty batch writes nothing, not even a rules lookup.
    if (items_.empty()) return;
    auto now = now_iso();
    auto rules = automations::effective_rules(db_, org_id_);

    auto delivery = [&](const std::string& target, std::optional<std::string> webhook_id,
                        const std::string& event, std::optional<std::string> event_id,
                        const std::string& payload) {
        store::DeliveryRow d;
        d.id = new_id();
        d.org_id = org_id_;
        d.target = target;
        d.webhook_id = std::move(webhook_id);
        d.event = event;
        d.event_id = std::move(event_id);
        d.operation_id = operation_id_;
        d.payload = payload;
        // Every row of one queue call shares one timestamp and is due at once.
        d.next_attempt_at = d.created_at = d.updated_at = now;
        store::deliveries::insert(db_, d);
    };

    // Webhooks: one delivery per event, the payload fixed now.
    auto hooks = store::webhooks::of_org(db_, org_id_);
    for (const auto& item : items_) {
        // The event row is written for every item, whether or not any webhook wants it.
        store::shift_events::insert(db_, item.event_id, org_id_, item.shift_id, item.event,
                                    operation_id_, now);
        for (const auto& w : hooks) {
            if (!w.active) continue;
            // Parsing does not throw; a filter that is not an array, or an empty one, takes every
            // event, otherwise only listed event names: ["cancelled"] receives only cancellations.
            auto events = json::parse(w.events, nullptr, false);
            bool wanted = !events.is_array() || events.empty();
            if (events.is_array())
                for (const auto& e : events)
                    if (e.is_string() && e.get<std::string>() == item.event) wanted = true;
            if (wanted) delivery("webhook", w.id, item.event, item.event_id, item.payload.dump());
        }
    }

    // Staff: one list entry and one mail per person for the whole operation.
    struct Told {
        store::shift_labels::Person person;
        std::vector<const Item*> items;
    };
    std::map<std::string, Told> told;
    std::vector<std::string> order;
    for (const auto& item : items_) {
        // The notify_staff rule is checked per item, so a person's message lists only events whose
        // rule is on.
        if (!automations::is_on(rules, item.event, "notify_staff")) continue;
        for (const auto& p : item.told) {
            // The first Person seen is kept; order keeps first-appearance order, since the map
            // itself iterates by id.
            auto [it, fresh] = told.try_emplace(p.id, Told{p, {}});
            if (fresh) order.push_back(p.id);
            // These pointers into items_ stay valid because items_ is not changed until the clear
            // at the end.
            it->second.items.push_back(&item);
        }
    }
    for (const auto& id : order) {
        const auto& t = told[id];
        // One item gives an event-specific title and a link to its shift; several give a general
        // title and no shift.
        bool one = t.items.size() == 1;
        std::string title = one ? staff_title(t.items[0]->event) : "Changes to your shifts";
        std::string body;
        for (const auto* item : t.items)
            body += (body.empty() ? "" : "\n") + staff_line(item->event, item->line);
        notifications::notify_staff(
            db_, org_id_, id, "shift_event", title, body,
            one ? std::optional<std::string>(t.items[0]->shift_id) : std::nullopt);
        // Mail goes only to a non-empty address and is labelled with the first item's event.
        if (t.person.email && !t.person.email->empty())
            delivery("mail", std::nullopt, t.items[0]->event, std::nullopt,
                     json{{"to", *t.person.email}, {"subject", title}, {"body", body}}.dump());
    }

    // Office and chat: one message per event kind of the operation.
    std::vector<std::string> chats;
    // Only platforms for which sealed_url yields a value get posts.
    for (const std::string platform : {"slack", "teams"})
        if (store::chat_connections::sealed_url(db_, org_id_, platform)) chats.push_back(platform);
    // Posts follow the order of event_keys; an item whose event is not among them gets no office
    // or chat message.
    for (const auto& event : automations::event_keys()) {
        std::vector<std::string> lines;
        for (const auto& item : items_)
            if (item.event == event) lines.push_back(item.line);
        if (lines.empty()) continue;
        // Three cancellations give "Shift cancelled (3 shifts)".
        std::string title =
            event_title(event) +
            (lines.size() > 1 ? " (" + std::to_string(lines.size()) + " shifts)" : "");
        // The office notice needs the rule on and the event supported, and is addressed by the
        // shifts.edit permission.
        if (automations::is_on(rules, event, "notify_office") &&
            automations::supports("notify_office", event)) {
            std::string body;
            for (const auto& l : lines) body += (body.empty() ? "" : "\n") + l;
            notifications::notify_permission(db_, org_id_, "shifts.edit", title, body);
        }
        for (const auto& platform : chats)
            if (automations::is_on(rules, event, platform))
                delivery(platform, std::nullopt, event, std::nullopt,
                         chat_body(platform, title, lines).dump());
    }
    // Clearing stops a second queue call from sending the same events again.
    items_.clear();
}

}  // namespace rotaly::shift_events
