#pragma once
// SQL behind the organisation's settings screens: changes to locations, service types and
// skills, the shift policy and mobile rows of org_settings, office-user accounts, the
// organisation-wide pay-rate list and billing rates, and the few reads their previews need.
// Every function takes the organisation id and never touches another organisation's rows.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "store/reference_store.hpp"

namespace rotaly::store {

namespace locations {
void update(Connection& db, const LocationRow& row);
}  // namespace locations

namespace service_types {
void update(Connection& db, const ServiceTypeRow& row);
}  // namespace service_types

namespace skills {
// True when another skill of the organisation has the name in any case.
bool name_taken(Connection& db, const std::string& org_id, const std::string& name);
struct Usage {
    int staff = 0;
    int service_types = 0;
    int pay_rates = 0;
};
Usage usage(Connection& db, const std::string& org_id, const std::string& id);
// Deletes the skill with its links to staff and service types and its pay rates.
void remove(Connection& db, const std::string& org_id, const std::string& id);
}  // namespace skills

namespace settings {
struct PolicyValues {
    std::int64_t cancel_cutoff_minutes = 0;
    std::int64_t edit_cutoff_minutes = 0;
    std::int64_t reassign_cutoff_minutes = 0;
    bool open_shift_auto_approve = false;
    bool no_show_auto_flag = true;
    std::int64_t no_show_grace_after_end_minutes = 15;
    std::int64_t late_threshold_minutes = 10;
};
struct MobileValues {
    bool mobile_clock_enabled = true;
    bool mobile_availability_enabled = true;
    bool mobile_time_off_enabled = true;
    bool geofence_enabled = false;
    std::int64_t geofence_radius_meters = 150;
};
// `flag_since` is stored as the moment automatic flagging was switched on.
void set_policy(Connection& db, const std::string& org_id, const PolicyValues& p,
                const std::optional<std::string>& flag_since);
void set_mobile(Connection& db, const std::string& org_id, const MobileValues& m);
}  // namespace settings

namespace team {
struct MemberRow {
    std::string id;
    std::string full_name;
    std::string email;
    std::string role;
    std::optional<std::string> location_id;
    bool active = true;
};
std::vector<MemberRow> list(Connection& db, const std::string& org_id);
void set_location(Connection& db, const std::string& org_id, const std::string& user_id,
                  const std::optional<std::string>& location_id);
void deactivate(Connection& db, const std::string& org_id, const std::string& user_id);
}  // namespace team

namespace shifts {
struct StartRow {
    std::optional<std::string> location_id;
    std::string start_at;
};
// Draft and published shifts starting in [from, to): where and when only, in start order.
std::vector<StartRow> open_starts(Connection& db, const std::string& org_id,
                                  const std::string& from, const std::string& to);
}  // namespace shifts

namespace no_shows {
// Staff already flagged on the shift.
std::set<std::string> flagged_staff(Connection& db, const std::string& org_id,
                                    const std::string& shift_id);
}  // namespace no_shows

namespace shift_clock {
// Shifts of [from, to) starts with any clock-in, as (shift id, staff id) pairs.
std::set<std::pair<std::string, std::string>> clock_ins_between(Connection& db,
                                                                const std::string& org_id,
                                                                const std::string& from,
                                                                const std::string& to);
}  // namespace shift_clock

}  // namespace rotaly::store
