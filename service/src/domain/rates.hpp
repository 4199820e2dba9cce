// Hourly pay and billing rates with effective dates, and how one piece of
// work is priced from them. Amounts are US dollars per hour.
#pragma once

#include <date/date.h>

#include <map>
#include <optional>
#include <string>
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

}  // namespace rotaly::rates
