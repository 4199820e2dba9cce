#pragma once
// SQL of hourly pay rates (per staff member and skill) and billing rates (per service type,
// optionally per client), each with the date it takes effect.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::rates {

struct PayRateRow {
    std::string id;
    std::string staff_id;
    std::string skill_id;
    double rate = 0;
    std::string effective_date;
};

struct BillingRateRow {
    std::string id;
    std::string service_type_id;
    std::optional<std::string> client_id;  // none: the type's default for all clients
    double rate = 0;
    std::string effective_date;
};

// A rate for the same person, skill and date replaces the earlier one (its id stays).
void insert_pay_rate(Connection& db, const std::string& org_id, const PayRateRow& r);
void insert_billing_rate(Connection& db, const std::string& org_id, const BillingRateRow& r);
std::vector<PayRateRow> pay_rates_of_staff(Connection& db, const std::string& org_id,
                                           const std::string& staff_id);

}  // namespace rotaly::store::rates
