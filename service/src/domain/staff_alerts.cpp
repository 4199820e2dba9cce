/*
 * Sends shift alerts to staff. For each organisation it reads the enabled alert settings and runs
 * a range query for the shifts whose start or end could make an alert due now. Each returned row
 * is then filtered by that alert's exact trigger and the person's clock state. Due alerts are
 * marked sent and delivered as both an in-app notification and an email, in one transaction per
 * organisation. prune deletes alert, shift event and delivery records older than kKeep in every
 * organisation.
 */
#include "domain/staff_alerts.hpp"

#include <date/tz.h>

#include "domain/automations.hpp"
#include "domain/notifications.hpp"
#include "domain/shifts.hpp"
#include "store/integrations_store.hpp"

namespace rotaly::staff_alerts {

namespace {

using std::chrono::minutes;

// A one-minute grace, so an alert whose moment fell just before now is still picked up.
constexpr minutes kTick{1};
// The longest a shift can last; it widens the query window for alerts measured after the start.
constexpr std::chrono::hours kDay{24};

struct Due {
    const alert_settings::AlertType* type;
    store::AlertCandidate who;
};

// Any punch other than clock_out counts as clocked in; no punch at all counts as out.
bool clocked_in(const store::AlertCandidate& c) {
    return c.last_punch && *c.last_punch != "clock_out";
}

// Builds a throwaway ShiftRow with only the fields describe reads, putting the end into start_at
// when the alert is about the shift's end.
std::string when(store::Connection& db, const std::string& org_id, const store::AlertCandidate& c,
                 bool at_end) {
    store::ShiftRow s;
    s.org_id = org_id;
    s.start_at = at_end ? c.end_at : c.start_at;
    s.location_id = c.location_id;
    return shifts::describe(db, s);
}

// Any key not matched above falls through to the still-clocked-in message.
std::string body_of(const std::string& key, const std::string& at) {
    if (key == "starting_soon") return "Your shift starts " + at + ". Remember to clock in.";
    if (key == "overdue") return "Your shift started " + at + " and you have not clocked in.";
    if (key == "missed_shift")
        return "Your shift started " + at +
               " and there is still no clock-in. Please contact the office.";
    if (key == "ending_soon") return "Your shift ends " + at + ". Remember to clock out.";
    return "Your shift ended " + at + " and you are still clocked in. Please clock out.";
}

}  // namespace

int send_due(store::Connection& db, MailLog& mail, Instant now) {
    int sent = 0;
    const auto now_t = std::chrono::time_point_cast<std::chrono::seconds>(now);
    auto text = [](auto t) {
        return format_instant(std::chrono::time_point_cast<std::chrono::milliseconds>(t));
    };
    for (const auto& org_id : store::alert_settings::orgs_to_check(db)) {
        std::vector<Due> due;
        for (const auto& setting : alert_settings::effective(db, org_id)) {
            if (!setting.enabled) continue;
            const auto* type = alert_settings::find_type(setting.alert_type);
            if (!type) continue;
            const minutes off{setting.offset_minutes};
            // The moments (start or end) whose alert is due now, as a range query, then the
            // exact sense of each alert on the rows.
            std::chrono::sys_seconds from, to;
            // For example, starting_soon with a 30-minute offset at 08:00 queries starts from
            // 07:59 to 08:30.
            if (!type->after) {  // before the moment, until the moment (a tick's grace at 0)
                from = now_t - kTick;
                to = now_t + off;
            } else if (type->at_end) {
                from = now_t - off - kClockoutSense;
                to = now_t - off;
            } else {  // after the start, until the end: a shift lasts at most a day
                from = now_t - off - kDay;
                to = now_t - off;
            }
            auto rows = store::staff_alerts::candidates(db, org_id, type->at_end, text(from),
                                                        text(to), text(from - kDay));
            for (auto& c : rows) {
                auto start = parse_instant(c.start_at), end = parse_instant(c.end_at);
                if (!start || !end) continue;
                auto moment = type->at_end ? *end : *start;
                auto trigger = type->after ? moment + off : moment - off;
                // trigger is the moment moved by the offset. A 15-minute overdue alert on a 09:00
                // start triggers at 09:15 and stays in sense until the shift ends while there is
                // no punch.
                if (now < trigger) continue;
                bool in_sense = false;
                if (setting.alert_type == "starting_soon")
                    in_sense = !c.last_punch && (now < *start || now < trigger + kTick);
                else if (setting.alert_type == "overdue" || setting.alert_type == "missed_shift")
                    in_sense = !c.last_punch && now < *end;
                else if (setting.alert_type == "ending_soon")
                    in_sense = clocked_in(c) && (now < *end || now < trigger + kTick);
                else
                    in_sense = clocked_in(c) && now < trigger + kClockoutSense;
                if (in_sense) due.push_back({type, std::move(c)});
            }
        }
        if (due.empty()) continue;
        auto now_text = format_instant(now);
        store::Transaction tx(db, org_id);
        for (const auto& d : due) {
            const auto& c = d.who;
            auto moment = d.type->at_end ? c.end_at : c.start_at;
            // A false answer from mark_sent skips delivery and leaves the count unchanged.
            if (!store::staff_alerts::mark_sent(db, org_id, c.shift_id, c.staff_id, d.type->key,
                                                moment, now_text))
                continue;
            auto body = body_of(d.type->key, when(db, org_id, c, d.type->at_end));
            notifications::notify_staff(db, org_id, c.staff_id, "shift_alert", d.type->label, body,
                                        c.shift_id);
            send_mail(db, mail, {org_id, c.email, d.type->label, body, std::nullopt});
            ++sent;
        }
        tx.commit();
    }
    return sent;
}

void prune(store::Connection& db, Instant now) {
    // One cutoff, now minus kKeep, applies to all three record kinds in every organisation.
    auto before =
        format_instant(now - std::chrono::duration_cast<std::chrono::milliseconds>(kKeep));
    for (const auto& org_id : store::alert_settings::orgs_to_check(db)) {
        store::Transaction tx(db, org_id);
        store::staff_alerts::prune(db, org_id, before);
        store::shift_events::prune(db, org_id, before);
        store::deliveries::prune(db, org_id, before);
        tx.commit();
    }
}

}  // namespace rotaly::staff_alerts
