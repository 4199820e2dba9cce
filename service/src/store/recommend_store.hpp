#pragma once
// Bulk reads behind staff recommendations: one query per kind of fact for the whole
// organisation, so ranking 500 people costs a handful of queries.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::recommend_facts {

struct PayRateRow {
    std::string staff_id;
    std::string skill_id;
    double rate = 0;
    std::string effective_date;
};

struct WindowRow {
    std::string staff_id;
    int day_of_week = 0;
    std::string start_time;
    std::string end_time;
};

struct BookedRow {
    std::string staff_id;
    std::string shift_id;
    std::string start_at;
    std::string end_at;
    std::optional<std::string> location_name;
    std::optional<std::string> location_zone;
};

struct TimeOffRow {
    std::string staff_id;
    std::string start_date;
    std::string end_date;
    std::string kind;
};

std::map<std::string, std::set<std::string>> skills_by_staff(Connection& db,
                                                             const std::string& org_id);
std::vector<PayRateRow> pay_rates(Connection& db, const std::string& org_id);
std::vector<WindowRow> availability(Connection& db, const std::string& org_id);
// Non-cancelled assigned shifts overlapping [from, to).
std::vector<BookedRow> booked(Connection& db, const std::string& org_id, const std::string& from,
                              const std::string& to);
// Non-cancelled assigned shifts starting in [from, to), with their location: a week's
// bookings of the whole organisation, read from the indexes alone.
std::vector<BookedRow> booked_starting(Connection& db, const std::string& org_id,
                                       const std::string& from, const std::string& to);
// Approved time off touching any day of [from_day, to_day].
std::vector<TimeOffRow> time_off_between(Connection& db, const std::string& org_id,
                                         const std::string& from_day, const std::string& to_day);
// Every approved time off of the organisation, by person then first day.
std::vector<TimeOffRow> approved_time_off(Connection& db, const std::string& org_id);
std::set<std::string> on_time_off(Connection& db, const std::string& org_id,
                                  const std::string& day);

}  // namespace rotaly::store::recommend_facts
