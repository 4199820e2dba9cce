#pragma once
// SQL of the settings that act on shift events: staff alert settings and the alerts sent,
// automation rules, chat connections, webhooks, shift events and their deliveries. Every
// query of an organisation's rows takes its org_id; the delivery worker's claim reads across
// organisations, as the minute tick does.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct AlertSettingRow {
    std::string alert_type;
    bool enabled = false;
    std::int64_t offset_minutes = 0;
};

struct RuleRow {
    std::string event;
    std::string action;
    bool enabled = false;
};

struct WebhookRow {
    std::string id;
    std::string org_id;
    std::string url;
    std::string secret_sealed;
    std::string secret_tail;
    std::optional<std::string> old_secret_sealed;
    std::optional<std::string> old_secret_until;
    std::string events;  // JSON array of event keys; [] is every event
    bool active = true;
    std::string created_at;
};

struct DeliveryRow {
    std::string id;
    std::string org_id;
    std::string target;  // webhook, slack, teams, mail
    std::optional<std::string> webhook_id;
    std::string event;
    std::optional<std::string> event_id;
    std::optional<std::string> operation_id;
    std::string payload;
    std::string status = "pending";
    std::int64_t attempts = 0;
    std::string next_attempt_at;
    std::optional<std::int64_t> last_code;
    std::optional<std::string> last_error;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> delivered_at;
};

// A person an alert is due for, with the shift it is about.
struct AlertCandidate {
    std::string shift_id;
    std::string start_at;
    std::string end_at;
    std::optional<std::string> location_id;
    std::string staff_id;
    std::string full_name;
    std::string email;
    // The person's latest punch on the shift ("clock_in", "break_start", ...), if any.
    std::optional<std::string> last_punch;
};

namespace alert_settings {
std::vector<AlertSettingRow> of_org(Connection& db, const std::string& org_id);
void put(Connection& db, const std::string& org_id, const AlertSettingRow& row);
// Every organisation, for the minute task (few; each is checked with indexed ranges).
std::vector<std::string> orgs_to_check(Connection& db);
}  // namespace alert_settings

namespace staff_alerts {
// Assigned, active people with an e-mail on published or in-progress shifts whose start
// (or end, with `by_end`) lies in (from, to]. `started_after` bounds the start for the end
// form, so both ride the organisation's start index (a shift lasts at most a day).
std::vector<AlertCandidate> candidates(Connection& db, const std::string& org_id, bool by_end,
                                       const std::string& from, const std::string& to,
                                       const std::string& started_after);
// False when this alert was already sent for the person, shift and moment.
bool mark_sent(Connection& db, const std::string& org_id, const std::string& shift_id,
               const std::string& staff_id, const std::string& alert_type,
               const std::string& moment, const std::string& now);
void prune(Connection& db, const std::string& org_id, const std::string& before);
}  // namespace staff_alerts

namespace automation_rules {
std::vector<RuleRow> of_org(Connection& db, const std::string& org_id);
void upsert(Connection& db, const std::string& org_id, const RuleRow& rule);
}  // namespace automation_rules

namespace chat_connections {
std::optional<std::string> sealed_url(Connection& db, const std::string& org_id,
                                      const std::string& platform);
void put(Connection& db, const std::string& org_id, const std::string& platform,
         const std::string& sealed_url, const std::string& now);
void remove(Connection& db, const std::string& org_id, const std::string& platform);
}  // namespace chat_connections

namespace webhooks {
std::vector<WebhookRow> of_org(Connection& db, const std::string& org_id);
std::optional<WebhookRow> find(Connection& db, const std::string& org_id, const std::string& id);
std::int64_t count(Connection& db, const std::string& org_id);
void insert(Connection& db, const WebhookRow& row);
void update(Connection& db, const WebhookRow& row);
void remove(Connection& db, const std::string& org_id, const std::string& id);
}  // namespace webhooks

namespace shift_events {
void insert(Connection& db, const std::string& id, const std::string& org_id,
            const std::string& shift_id, const std::string& event, const std::string& operation_id,
            const std::string& now);
void prune(Connection& db, const std::string& org_id, const std::string& before);
}  // namespace shift_events

namespace deliveries {
void insert(Connection& db, const DeliveryRow& row);
std::optional<DeliveryRow> find(Connection& db, const std::string& org_id, const std::string& id);
// Newest first; `webhook_id` empty for a chat target; `status` empty for every status.
std::vector<DeliveryRow> list(Connection& db, const std::string& org_id, const std::string& target,
                              const std::string& webhook_id, const std::string& status, int limit);
// Pending rows due at `now` whose lease is free or has run out, oldest due first: their
// id, org_id, target and webhook_id only.
std::vector<DeliveryRow> due(Connection& db, const std::string& now, int limit);
// Takes the row's lease when still pending and free at `now`; true when taken.
bool claim(Connection& db, const std::string& org_id, const std::string& id,
           const std::string& owner, const std::string& lease_until, const std::string& now);
// Records an attempt's outcome and frees the lease.
void finish_attempt(Connection& db, const DeliveryRow& row, const std::string& owner);
// The earliest next attempt of a pending row, if any (for the worker's sleep).
std::optional<std::string> next_due(Connection& db);
void prune(Connection& db, const std::string& org_id, const std::string& before);
}  // namespace deliveries

}  // namespace rotaly::store

namespace rotaly::store::shift_labels {
// The names a message about a shift shows: location, client (name only) and service type.
struct Labels {
    std::optional<std::string> location_name;
    std::optional<std::string> client_name;
    std::optional<std::string> service_type_name;
};
Labels of(Connection& db, const std::string& org_id, const std::optional<std::string>& location_id,
          const std::optional<std::string>& client_id,
          const std::optional<std::string>& service_type_id);
// (id, full_name, email) of the people assigned to the shift.
struct Person {
    std::string id;
    std::string full_name;
    std::optional<std::string> email;
};
std::vector<Person> assigned(Connection& db, const std::string& org_id,
                             const std::string& shift_id);
std::optional<Person> person(Connection& db, const std::string& org_id,
                             const std::string& staff_id);
}  // namespace rotaly::store::shift_labels
