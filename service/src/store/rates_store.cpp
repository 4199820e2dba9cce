/*
 * Stores and reads an organisation's pay rates, kept per staff member and skill, and its billing
 * rates, kept per service type and optionally per client, each with an effective date. Every
 * statement filters on org_id, and so does every join condition. The insert functions stamp
 * created_at with now_iso(). put_pay_rate and put_billing_rate first delete any row with the same
 * key and date, then insert, so the caller's id replaces the old one. Reads return rows in the
 * orders the settings screens list them.
 */
#include "store/rates_store.hpp"

#include "util/time.hpp"

namespace rotaly::store::rates {

// On a conflicting (org, staff, skill, date) only rate and created_at change, so the stored id
// stays the first row's and r.id is dropped.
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

// There is no ON CONFLICT clause here. put_billing_rate deletes a row with the same type, client
// and date before calling this.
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
    // Newest effective date comes first, and id breaks ties so the order is stable.
    auto st = db.prepare(
        "SELECT id, staff_id, skill_id, rate, effective_date FROM pay_rates WHERE org_id = ?1 AND "
        "staff_id = ?2 "
        "ORDER BY effective_date DESC, id");
    st.bind_all(org_id, staff_id);
    std::vector<PayRateRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.real(3), st.text(4)});
    return out;
}

// --- Organisation-wide pay-rate list, bulk adjustment and billing rates (settings screens).

std::vector<PayRateListRow> list_pay_rates(Connection& db, const std::string& org_id) {
    // Staff and skill names sort case-insensitively, and the ids after them keep two people with
    // the same name apart.
    auto st = db.prepare(
        "SELECT p.id, p.staff_id, s.full_name, p.skill_id, k.name, p.rate, p.effective_date "
        "FROM pay_rates p JOIN staff s ON s.id = p.staff_id AND s.org_id = p.org_id "
        "JOIN skills k ON k.id = p.skill_id AND k.org_id = p.org_id WHERE p.org_id = ?1 "
        "ORDER BY lower(s.full_name), s.id, lower(k.name), p.effective_date DESC, p.id");
    st.bind_all(org_id);
    std::vector<PayRateListRow> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.real(5), st.text(6)});
    return out;
}

std::vector<SkillHolderRow> holders_of_skill(Connection& db, const std::string& org_id,
                                             const std::string& skill_id) {
    auto st = db.prepare(
        "SELECT p.id, p.staff_id, p.skill_id, p.rate, p.effective_date, s.full_name, s.active "
        "FROM pay_rates p JOIN staff s ON s.id = p.staff_id AND s.org_id = p.org_id "
        "WHERE p.org_id = ?1 AND p.skill_id = ?2 ORDER BY lower(s.full_name), s.id, "
        "p.effective_date");
    st.bind_all(org_id, skill_id);
    std::vector<SkillHolderRow> out;
    while (st.step()) {
        // Rows are sorted by name and then staff id, so one person's rates are adjacent. A new
        // holder starts whenever staff_id changes: rows for A, A, B give two holders, with two
        // rates and one rate.
        if (out.empty() || out.back().staff_id != st.text(1))
            out.push_back({st.text(1), st.text(5), st.boolean(6), {}});
        out.back().rates.push_back({st.text(0), st.text(1), st.text(2), st.real(3), st.text(4)});
    }
    return out;
}

void put_pay_rate(Connection& db, const std::string& org_id, const PayRateRow& r) {
    // Deleting first means the new row keeps r.id, whereas insert_pay_rate's ON CONFLICT path
    // alone would keep the old id.
    db.prepare(
          "DELETE FROM pay_rates WHERE org_id = ?1 AND staff_id = ?2 AND skill_id = ?3 AND "
          "effective_date = ?4")
        .bind_all(org_id, r.staff_id, r.skill_id, r.effective_date)
        .run();
    insert_pay_rate(db, org_id, r);
}

std::vector<BillingListRow> list_billing_rates(Connection& db, const std::string& org_id) {
    // Within a service type, the default with no client sorts first because the CASE gives it 0,
    // then client rows sort by name. The LEFT JOIN keeps defaults, whose client_name comes back
    // empty.
    auto st = db.prepare(
        "SELECT b.id, b.service_type_id, b.client_id, b.rate, b.effective_date, t.name, "
        "c.full_name FROM billing_rates b JOIN service_types t ON t.id = b.service_type_id AND "
        "t.org_id = b.org_id LEFT JOIN clients c ON c.id = b.client_id AND c.org_id = b.org_id "
        "WHERE b.org_id = ?1 ORDER BY lower(t.name), t.id, CASE WHEN b.client_id IS NULL THEN 0 "
        "ELSE 1 END, lower(c.full_name), b.effective_date DESC, b.id");
    st.bind_all(org_id);
    std::vector<BillingListRow> out;
    while (st.step())
        out.push_back({{st.text(0), st.text(1), st.opt_text(2), st.real(3), st.text(4)},
                       st.text(5),
                       st.opt_text(6)});
    return out;
}

std::optional<BillingRateRow> find_billing_rate(Connection& db, const std::string& org_id,
                                                const std::string& id) {
    auto st = db.prepare(
        "SELECT id, service_type_id, client_id, rate, effective_date FROM billing_rates WHERE "
        "org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    // An id that is absent, or that belongs to another organisation, gives nullopt.
    if (!st.step()) return std::nullopt;
    return BillingRateRow{st.text(0), st.text(1), st.opt_text(2), st.real(3), st.text(4)};
}

void put_billing_rate(Connection& db, const std::string& org_id, const BillingRateRow& r) {
    // COALESCE turns a null client into '' on both sides, so a default rate matches the stored
    // default, which a plain = against NULL never would. The CAST fixes the parameter's type as
    // text.
    db.prepare(
          "DELETE FROM billing_rates WHERE org_id = ?1 AND service_type_id = ?2 AND "
          "COALESCE(client_id, '') = COALESCE(CAST(?3 AS TEXT), '') AND effective_date = ?4")
        .bind_all(org_id, r.service_type_id, r.client_id, r.effective_date)
        .run();
    insert_billing_rate(db, org_id, r);
}

// Removes nothing when the id belongs to another organisation.
void delete_billing_rate(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM billing_rates WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id)
        .run();
}

}  // namespace rotaly::store::rates
