#pragma once
// What the organisation's settings make happen on shift events and around shifts: the
// automation catalogue and rules (built-in defaults until the first change), and the timing
// of the five staff alerts.

#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"
#include "store/integrations_store.hpp"
#include "util/result.hpp"

namespace rotaly::automations {

// The shift events, in the order of the automations matrix.
const std::vector<std::string>& event_keys();
bool is_event(std::string_view key);

struct Action {
    std::string key;
    std::string label;
    std::vector<std::string> supported_events;
};
const std::vector<Action>& catalogue();
bool supports(std::string_view action, std::string_view event);

// Every supported pair with the organisation's state: its saved rules, or the defaults when
// it has saved none.
std::vector<store::RuleRow> effective_rules(store::Connection& db, const std::string& org_id);
bool is_on(const std::vector<store::RuleRow>& rules, std::string_view event,
           std::string_view action);
// Inside the caller's transaction: the first change stores the defaults, then itself.
Status set_rule(store::Connection& db, const std::string& org_id, const store::RuleRow& rule);

}  // namespace rotaly::automations

namespace rotaly::alert_settings {

constexpr std::int64_t kMaxOffsetMinutes = 1440;

struct AlertType {
    std::string key;
    std::string label;  // the subject of the mail and the title in the staff list
    bool after;         // fires after its trigger (else before)
    bool at_end;        // the trigger is the shift's end (else its start)
    bool default_enabled;
    std::int64_t default_offset;
};
const std::vector<AlertType>& types();
const AlertType* find_type(std::string_view key);

// The five settings in display order, saved values over the defaults.
std::vector<store::AlertSettingRow> effective(store::Connection& db, const std::string& org_id);
// Checks the whole list first (known types, once each, offsets 0–1440, an escalation after
// the nudge) and stores it only when all of it holds; answers the stored list.
Result<std::vector<store::AlertSettingRow>> save(store::Connection& db, const std::string& org_id,
                                                 const std::vector<store::AlertSettingRow>& list);

}  // namespace rotaly::alert_settings
