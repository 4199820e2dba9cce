/*
 * Reads the id-to-name maps and billing rates that the shift export looks up, with every query
 * limited to one organisation by binding its id as ?1.
 */
#include "store/export_store.hpp"

namespace rotaly::store::export_facts {

namespace {
std::map<std::string, std::string> names(Connection& db, const char* sql,
                                         const std::string& org_id) {
    auto st = db.prepare(sql);
    st.bind_all(org_id);
    // Assigning through out[...] means a repeated id keeps the last name read.
    std::map<std::string, std::string> out;
    while (st.step()) out[st.text(0)] = st.text(1);
    return out;
}
}  // namespace

std::map<std::string, std::string> location_names(Connection& db, const std::string& org_id) {
    return names(db, "SELECT id, name FROM locations WHERE org_id = ?1", org_id);
}
std::map<std::string, std::string> client_names(Connection& db, const std::string& org_id) {
    return names(db, "SELECT id, full_name FROM clients WHERE org_id = ?1", org_id);
}
std::map<std::string, std::string> service_type_names(Connection& db, const std::string& org_id) {
    return names(db, "SELECT id, name FROM service_types WHERE org_id = ?1", org_id);
}

std::vector<BillingRateRow> billing_rates(Connection& db, const std::string& org_id) {
    // COALESCE turns a NULL client_id into the empty string that marks a service type's default
    // rate. The query has no ORDER BY, so rows arrive in no set order.
    auto st = db.prepare(
        "SELECT service_type_id, COALESCE(client_id, ''), rate, effective_date FROM billing_rates "
        "WHERE org_id = ?1");
    st.bind_all(org_id);
    std::vector<BillingRateRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.real(2), st.text(3)});
    return out;
}

}  // namespace rotaly::store::export_facts
