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

// --- Organisation-wide pay-rate list, bulk adjustment and billing rates (settings screens).

struct PayRateListRow {
    std::string id;
    std::string staff_id;
    std::string staff_name;
    std::string skill_id;
    std::string skill_name;
    double rate = 0;
    std::string effective_date;
};
// Every pay rate of the organisation: by staff name, skill name, newest date first.
std::vector<PayRateListRow> list_pay_rates(Connection& db, const std::string& org_id);

struct SkillHolderRow {
    std::string staff_id;
    std::string full_name;
    bool active = true;
    std::vector<PayRateRow> rates;  // this skill's rates of the person
};
// Everyone with any rate for the skill, with those rates.
std::vector<SkillHolderRow> holders_of_skill(Connection& db, const std::string& org_id,
                                             const std::string& skill_id);
// Adds the rate, replacing one of the same person, skill and date.
void put_pay_rate(Connection& db, const std::string& org_id, const PayRateRow& r);

struct BillingListRow {
    BillingRateRow rate;
    std::string service_type_name;
    std::optional<std::string> client_name;
};
// By service type name, client (defaults first), newest date first.
std::vector<BillingListRow> list_billing_rates(Connection& db, const std::string& org_id);
std::optional<BillingRateRow> find_billing_rate(Connection& db, const std::string& org_id,
                                                const std::string& id);
// Adds the rate, replacing one of the same service type, client and date.
void put_billing_rate(Connection& db, const std::string& org_id, const BillingRateRow& r);
void delete_billing_rate(Connection& db, const std::string& org_id, const std::string& id);

}  // namespace rotaly::store::rates
