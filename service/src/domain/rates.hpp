// Hourly pay and billing rates with effective dates, and how one piece of
// work is priced from them. Amounts are US dollars per hour.
#pragma once

#include <date/date.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rotaly::rates {

struct PayRate {
    std::string skill_id;
    double rate = 0;
    date::year_month_day effective_date;
};

struct BillingRate {
    std::string service_type_id;
    std::string client_id;  // empty: the service type's default for all clients
    double rate = 0;
    date::year_month_day effective_date;
};

// Per skill, the person's rate in force on `day`: the newest one whose effective date is on
// or before it. Every costing of pay reads rates through this.
std::map<std::string, const PayRate*> in_force_by_skill(const std::vector<PayRate>& person_rates,
                                                        date::year_month_day day);

// The person's hourly pay on `day` for work needing `required_skill_ids`: the
// highest of their latest rates (as of that day) among those skills; when the
// work needs no skill or they hold no rate for any of them, their highest
// latest rate over all skills; nullopt with no rate at all.
std::optional<double> pay_rate_for(const std::vector<PayRate>& person_rates,
                                   const std::vector<std::string>& required_skill_ids,
                                   date::year_month_day day);

// True when the person holds a rate in force on `day` for one of the skills.
bool has_rate_for_any(const std::vector<PayRate>& person_rates,
                      const std::vector<std::string>& skill_ids, date::year_month_day day);

// The billing rate of the service type on `day`; the client's own rate takes
// precedence over the default one. nullopt when the type has no rate.
std::optional<double> billing_rate_for(const std::vector<BillingRate>& rates,
                                       const std::string& service_type_id,
                                       const std::string& client_id, date::year_month_day day);

// --- Bulk adjustment of one skill's rate across the staff.

// The largest hourly rate and the largest adjustment the service accepts.
inline constexpr double max_rate = 10000;

struct Holder {
    std::string staff_id;
    std::string full_name;
    bool active = true;
    std::vector<PayRate> rates;  // the person's rates for the adjusted skill
};

struct NewRate {
    std::string staff_id;
    std::string full_name;
    double rate = 0;
    bool has_later_rate = false;  // a rate dated after the adjustment stays in force from its date
};

// Every active holder with a rate for the skill in force on `day` gets that rate plus `delta`
// from `day` on. Starting from the rate in force on `day` (not today's) means an adjustment
// dated after a scheduled raise builds on the raise instead of undoing it. Refused as a
// whole: a delta of 0 or beyond ±max_rate, or a result below zero (naming the person).
struct BulkPlan {
    std::vector<NewRate> changes;
};
struct BulkRefusal {
    std::string message;
};
std::variant<BulkPlan, BulkRefusal> plan_bulk(const std::vector<Holder>& holders,
                                              const std::string& skill_id, double delta,
                                              date::year_month_day day);

}  // namespace rotaly::rates
