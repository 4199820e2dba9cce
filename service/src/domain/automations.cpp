/*
 * Holds two fixed catalogues as function-local statics: shift events with the actions that can
 * answer them, and the five alert types with their default timing. Each organisation's stored rows
 * are merged over these catalogues. An organisation with no saved automation rules gets the
 * built-in defaults; once it has saved any, a pair missing from storage counts as off, which is
 * why set_rule stores the full defaults before the first change. Alert settings come back in
 * catalogue order, with saved rows replacing defaults by type, and save writes them only after the
 * whole list passes its checks.
 */
#include "domain/automations.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace rotaly::automations {

const std::vector<std::string>& event_keys() {
    // This order is the matrix order and also the order in which defaults() emits its pairs.
    static const std::vector<std::string> keys = {"cancelled", "updated", "published",
                                                  "staff_assigned", "staff_unassigned"};
    return keys;
}

bool is_event(std::string_view key) {
    const auto& k = event_keys();
    return std::find(k.begin(), k.end(), key) != k.end();
}

const std::vector<Action>& catalogue() {
    static const std::vector<Action> actions = {
        {"notify_staff", "Notify assigned staff", event_keys()},
        {"notify_office", "Notify office", {"cancelled", "staff_unassigned"}},
        {"slack", "Post to Slack", event_keys()},
        {"teams", "Post to Teams", event_keys()},
    };
    return actions;
}

// An unknown action gives false, as does a known action whose list lacks the event; for example,
// supports("notify_office", "updated") is false.
bool supports(std::string_view action, std::string_view event) {
    for (const auto& a : catalogue())
        if (a.key == action)
            return std::find(a.supported_events.begin(), a.supported_events.end(), event) !=
                   a.supported_events.end();
    return false;
}

namespace {

// Staff hear about every change to their own shifts; the office hears about gaps; chat
// channels get the schedule going out and shifts called off.
bool default_on(std::string_view action, std::string_view event) {
    // For example, slack with updated starts off and slack with published starts on, while every
    // pair the two notice actions support starts on.
    if (action == "notify_staff" || action == "notify_office") return true;
    return event == "published" || event == "cancelled";
}

std::vector<store::RuleRow> defaults() {
    std::vector<store::RuleRow> out;
    for (const auto& a : catalogue())
        for (const auto& e : a.supported_events) out.push_back({e, a.key, default_on(a.key, e)});
    return out;
}

}  // namespace

std::vector<store::RuleRow> effective_rules(store::Connection& db, const std::string& org_id) {
    auto saved = store::automation_rules::of_org(db, org_id);
    // No saved rows at all means the organisation never changed a rule, so every default applies
    // unchanged.
    if (saved.empty()) return defaults();
    std::map<std::pair<std::string, std::string>, bool> state;
    for (const auto& r : saved) state[{r.event, r.action}] = r.enabled;
    auto out = defaults();
    // A pair added to the catalogue after the organisation saved its rules starts off.
    for (auto& r : out) {
        auto it = state.find({r.event, r.action});
        // A pair missing from the saved rows ends up off whatever its default, so saved
        // {published, slack} alone would turn {cancelled, slack} off.
        r.enabled = it != state.end() && it->second;
    }
    return out;
}

bool is_on(const std::vector<store::RuleRow>& rules, std::string_view event,
           std::string_view action) {
    // The first matching pair decides, and a pair not in the list answers off.
    for (const auto& r : rules)
        if (r.event == event && r.action == action) return r.enabled;
    return false;
}

Status set_rule(store::Connection& db, const std::string& org_id, const store::RuleRow& rule) {
    if (!is_event(rule.event)) return invalid("Unknown event: " + rule.event);
    bool known_action = std::any_of(catalogue().begin(), catalogue().end(),
                                    [&](const Action& a) { return a.key == rule.action; });
    if (!known_action) return invalid("Unknown action: " + rule.action);
    if (!supports(rule.action, rule.event))
        return invalid("The action " + rule.action + " does not support the event " + rule.event);
    // Storing every default before the first change keeps the other pairs at their defaults, since
    // effective_rules reads missing pairs as off.
    if (store::automation_rules::of_org(db, org_id).empty())
        for (const auto& d : defaults()) store::automation_rules::upsert(db, org_id, d);
    store::automation_rules::upsert(db, org_id, rule);
    return ok();
}

}  // namespace rotaly::automations

namespace rotaly::alert_settings {

const std::vector<AlertType>& types() {
    static const std::vector<AlertType> list = {
        {"starting_soon", "Shift starting soon", false, false, true, 15},
        {"overdue", "Not clocked in", true, false, true, 10},
        {"missed_shift", "Missed shift", true, false, false, 30},
        {"ending_soon", "Shift ending soon", false, true, true, 10},
        {"missed_clockout", "Missed clock-out", true, true, true, 15},
    };
    return list;
}

const AlertType* find_type(std::string_view key) {
    for (const auto& t : types())
        if (t.key == key) return &t;
    return nullptr;
}

std::vector<store::AlertSettingRow> effective(store::Connection& db, const std::string& org_id) {
    std::map<std::string, store::AlertSettingRow> saved;
    // Saved rows of a type not in types() are dropped, and with two rows of one type the later one
    // wins.
    for (auto& r : store::alert_settings::of_org(db, org_id)) saved[r.alert_type] = r;
    std::vector<store::AlertSettingRow> out;
    for (const auto& t : types()) {
        auto it = saved.find(t.key);
        out.push_back(it != saved.end()
                          ? it->second
                          : store::AlertSettingRow{t.key, t.default_enabled, t.default_offset});
    }
    return out;
}

Result<std::vector<store::AlertSettingRow>> save(store::Connection& db, const std::string& org_id,
                                                 const std::vector<store::AlertSettingRow>& list) {
    // All checks finish before anything is read or written, so one bad entry stores nothing.
    std::set<std::string> seen;
    for (const auto& r : list) {
        if (!find_type(r.alert_type)) return invalid("Unknown alert type: " + r.alert_type);
        if (!seen.insert(r.alert_type).second)
            return invalid("The alert type " + r.alert_type + " is listed twice");
        if (r.offset_minutes < 0 || r.offset_minutes > kMaxOffsetMinutes)
            return invalid("offset_minutes must be a whole number from 0 to 1440");
    }
    auto result = effective(db, org_id);
    // A given row replaces the whole entry, including enabled, while types not given keep their
    // saved or default values.
    for (auto& r : result)
        for (const auto& given : list)
            if (given.alert_type == r.alert_type) r = given;
    const store::AlertSettingRow* overdue = nullptr;
    const store::AlertSettingRow* missed = nullptr;
    for (const auto& r : result) {
        if (r.alert_type == "overdue") overdue = &r;
        if (r.alert_type == "missed_shift") missed = &r;
    }
    // The check applies only when both alerts are enabled. For example, overdue at 10 with missed
    // at 10 is refused and 11 passes. It runs on the merged list, so a stored value the caller
    // left out still counts.
    if (overdue && missed && overdue->enabled && missed->enabled &&
        missed->offset_minutes <= overdue->offset_minutes)
        return invalid(
            "\"Missed shift\" escalates \"Not clocked in\": its minutes must be more than " +
            std::to_string(overdue->offset_minutes));
    // All five rows are written, not just the given ones, so defaults become stored rows too.
    for (const auto& r : result) store::alert_settings::put(db, org_id, r);
    return result;
}

}  // namespace rotaly::alert_settings
