#pragma once
// What judging eligibility reads whatever the shift: the organisation's zone and weekly
// limit, its people's skills, pay rates, availability and approved time off, its active
// staff, and each week's bookings. Judging one shift for 500 people needs all of it, and it
// rarely changes, so it is kept per organisation between requests.
//
// Kept against the organisation's schedule version (org_versions, migration 015): every
// write of a table these facts come from raises it in the writing transaction, so the
// version is read from the database on every request, and a change made by another
// instance over the same database is seen on the next read. Facts read inside a write
// transaction are never kept (the transaction may still roll back, and on SQLite a later
// transaction would then reach the same version with other data).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/availability.hpp"
#include "domain/rates.hpp"
#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "store/recommend_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::eligibility::detail {

// A week's bookings: each person's non-cancelled assigned shifts starting that week.
struct Booking {
    std::string shift_id;
    zones::Instant start;
    zones::Instant end;
    double hours = 0;
    std::optional<std::string> location_name;
    std::optional<std::string> location_zone;
};
using WeekBookings = std::unordered_map<std::string, std::vector<Booking>>;

struct OrgFacts {
    std::string org_zone_name;
    const date::time_zone* org_zone = nullptr;
    double limit = 40;
    std::unordered_map<std::string, std::set<std::string>> skills;
    std::unordered_map<std::string, std::vector<rates::PayRate>> pay;
    std::unordered_map<std::string, std::vector<availability::Window>> windows;
    std::vector<store::StaffBrief> active_staff;  // by name, then id
    // Approved time off, by person, each person's by first day.
    std::unordered_map<std::string, std::vector<store::recommend_facts::TimeOffRow>> time_off;

    // The bookings of the week [from, to), read on first use and kept with these facts.
    std::shared_ptr<const WeekBookings> week(store::Connection& db, const std::string& org_id,
                                             zones::Instant from, zones::Instant to) const;

  private:
    mutable std::mutex weeks_mutex_;
    mutable std::map<zones::Instant, std::shared_ptr<const WeekBookings>> weeks_;
};

// The organisation's facts as the database holds them now.
std::shared_ptr<const OrgFacts> org_facts(store::Connection& db, const std::string& org_id);

}  // namespace rotaly::eligibility::detail
