#pragma once
// Names and rates the shift export reads, by id, within one organisation.

#include <map>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::export_facts {

std::map<std::string, std::string> location_names(Connection& db, const std::string& org_id);
std::map<std::string, std::string> client_names(Connection& db, const std::string& org_id);
std::map<std::string, std::string> service_type_names(Connection& db, const std::string& org_id);

struct BillingRateRow {
    std::string service_type_id;
    std::string client_id;  // empty for the default rate
    double rate = 0;
    std::string effective_date;
};
std::vector<BillingRateRow> billing_rates(Connection& db, const std::string& org_id);

}  // namespace rotaly::store::export_facts
