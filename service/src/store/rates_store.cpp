#include "store/rates_store.hpp"

#include "util/time.hpp"

namespace rotaly::store::rates {

void insert_pay_rate(Connection& db, const std::string& org_id, const PayRateRow& r) {
    db.prepare(
          "INSERT INTO pay_rates (id, org_id, staff_id, skill_id, rate, effective_date, "
          "created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7) "
          "ON CONFLICT (org_id, staff_id, skill_id, effective_date) "
          "DO UPDATE SET rate = excluded.rate, created_at = excluded.created_at")
        .bind_all(r.id, org_id, r.staff_id, r.skill_id, r.rate, r.effective_date, now_iso())
        .run();
}

void insert_billing_rate(Connection& db, const std::string& org_id, const BillingRateRow& r) {
    db.prepare(
          "INSERT INTO billing_rates (id, org_id, service_type_id, client_id, rate, "
          "effective_date, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7)")
        .bind_all(r.id, org_id, r.service_type_id, r.client_id, r.rate, r.effective_date, now_iso())
        .run();
}

std::vector<PayRateRow> pay_rates_of_staff(Connection& db, const std::string& org_id,
                                           const std::string& staff_id) {
    auto st = db.prepare(
        "SELECT id, staff_id, skill_id, rate, effective_date FROM pay_rates WHERE org_id = ?1 AND "
        "staff_id = ?2 "
        "ORDER BY effective_date DESC, id");
    st.bind_all(org_id, staff_id);
    std::vector<PayRateRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.real(3), st.text(4)});
    return out;
}

}  // namespace rotaly::store::rates
