/*
 * Writes and reads the organisation-scoped audit trail in the audit_log table. insert can first
 * clear earlier entries of the same record and transaction, then adds its own. The three readers
 * share one column list and one row reader, so their first ten columns must stay in the same
 * order. newest_first also joins the change-set tables to mark each entry's bulk change and
 * whether that change was undone.
 */
#include "store/audit_store.hpp"

namespace rotaly::store::audit {

namespace {
// Ends with a space so a WHERE clause can be appended straight after it; the column order must
// match the indices used in read.
constexpr const char* kColumns =
    "SELECT id, org_id, actor_id, actor_name, action, table_name, record_id, before_data, "
    "after_data, created_at FROM audit_log ";

// Fills only the first ten fields from columns 0 to 9; write_id, change_set_id and
// change_set_undone are left empty or false, so write_id is never read back from the table.
AuditRow read(Statement& st) {
    return {st.text(0),   st.text(1),   st.opt_text(2), st.opt_text(3), st.text(4),
            st.text(5),   st.text(6),   st.opt_text(7), st.opt_text(8), st.text(9),
            std::nullopt, std::nullopt, false};
}
}  // namespace

void insert(Connection& db, const AuditRow& r) {
    // Runs only when the row carries a write_id: earlier entries for the same organisation, table,
    // record and write_id are deleted, so one entry per record and transaction remains. Without a
    // write_id, nothing is deleted and entries accumulate.
    if (r.write_id)
        db.prepare(
              "DELETE FROM audit_log WHERE org_id = ?1 AND table_name = ?2 AND record_id = ?3 "
              "AND write_id = ?4")
            .bind_all(r.org_id, r.table_name, r.record_id, r.write_id)
            .run();
    db.prepare(
          "INSERT INTO audit_log (id, org_id, actor_id, actor_name, action, table_name, "
          "record_id, before_data, after_data, created_at, write_id) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)")
        .bind_all(r.id, r.org_id, r.actor_id, r.actor_name, r.action, r.table_name, r.record_id,
                  r.before_data, r.after_data, r.created_at, r.write_id)
        .run();
}

std::vector<AuditRow> newest_first(Connection& db, const std::string& org_id,
                                   const std::optional<std::string>& from,
                                   const std::optional<std::string>& to,
                                   const std::optional<std::string>& action,
                                   const std::optional<std::string>& table_name,
                                   std::int64_t limit) {
    // A filter left unset binds NULL, so its CAST(...) IS NULL test passes for every row. Ties on
    // created_at are broken by id so the order is stable, and the LEFT JOINs keep entries that
    // belong to no change set.
    auto st = db.prepare(
        "SELECT a.id, a.org_id, a.actor_id, a.actor_name, a.action, a.table_name, a.record_id, "
        "a.before_data, a.after_data, a.created_at, w.set_id, c.undone_at FROM audit_log a "
        "LEFT JOIN change_set_writes w ON w.org_id = a.org_id AND w.write_id = a.write_id "
        "LEFT JOIN change_sets c ON c.id = w.set_id AND c.org_id = a.org_id "
        "WHERE a.org_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR a.created_at >= ?2) "
        "AND (CAST(?3 AS TEXT) IS NULL OR a.created_at <= ?3) "
        "AND (CAST(?4 AS TEXT) IS NULL OR a.action = ?4) "
        "AND (CAST(?5 AS TEXT) IS NULL OR a.table_name = ?5) "
        "ORDER BY a.created_at DESC, a.id DESC LIMIT ?6");
    st.bind_all(org_id, from, to, action, table_name, limit);
    std::vector<AuditRow> out;
    while (st.step()) {
        auto row = read(st);
        row.change_set_id = st.opt_text(10);
        // True only when the joined change set has an undone_at; an entry with no change set reads
        // as not undone.
        row.change_set_undone = st.opt_text(11).has_value();
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<AuditRow> of_table_since(Connection& db, const std::string& org_id,
                                     const std::string& table_name, const std::string& from) {
    auto st = db.prepare(std::string(kColumns) +
                         "WHERE org_id = ?1 AND table_name = ?2 AND created_at >= ?3 "
                         "ORDER BY created_at, id");
    st.bind_all(org_id, table_name, from);
    std::vector<AuditRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

std::vector<AuditRow> of_record(Connection& db, const std::string& org_id,
                                const std::string& table_name, const std::string& record_id) {
    auto st = db.prepare(std::string(kColumns) +
                         "WHERE org_id = ?1 AND table_name = ?2 AND record_id = ?3 "
                         "ORDER BY created_at, id");
    st.bind_all(org_id, table_name, record_id);
    std::vector<AuditRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

}  // namespace rotaly::store::audit
