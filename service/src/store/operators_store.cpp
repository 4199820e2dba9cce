/*
 * Looks up operator accounts by email or id and console sessions by token digest, and inserts
 * both. Each lookup returns the first matching row or nothing, and the column lists are kept in
 * the same order as the row structs so positional reads fill the right fields.
 */
#include "store/operators_store.hpp"

namespace rotaly::store {

namespace operators {

namespace {
// Ends with a space so a WHERE clause can be appended directly.
constexpr const char* columns =
    "SELECT id, email, full_name, password_hash, created_at FROM operators ";

// Maps columns 0 to 4 onto OperatorRow in field order, so it must change together with the column
// list above.
OperatorRow read(Statement& st) {
    return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
}
}  // namespace

void insert(Connection& db, const OperatorRow& r) {
    db.prepare(
          "INSERT INTO operators (id, email, full_name, password_hash, created_at) VALUES "
          "(?1, ?2, ?3, ?4, ?5)")
        .bind_all(r.id, r.email, r.full_name, r.password_hash, r.created_at)
        .run();
}

std::optional<OperatorRow> find_by_email(Connection& db, const std::string& email) {
    // An exact text match: an address with capitals finds nothing unless the caller lowers it
    // first.
    auto st = db.prepare(std::string(columns) + "WHERE email = ?1");
    st.bind_all(email);
    if (!st.step()) return std::nullopt;
    return read(st);
}

std::optional<OperatorRow> find(Connection& db, const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

}  // namespace operators

namespace operator_sessions {

void insert(Connection& db, const OperatorSessionRow& r) {
    db.prepare(
          "INSERT INTO operator_sessions (id, operator_id, token_hash, created_at, expires_at, "
          "revoked_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind_all(r.id, r.operator_id, r.token_hash, r.created_at, r.expires_at, r.revoked_at)
        .run();
}

std::optional<OperatorSessionRow> find_by_token_hash(Connection& db,
                                                     const std::string& token_hash) {
    auto st = db.prepare(
        "SELECT id, operator_id, token_hash, created_at, expires_at, revoked_at FROM "
        "operator_sessions WHERE token_hash = ?1");
    st.bind_all(token_hash);
    if (!st.step()) return std::nullopt;
    // revoked_at, column 5, is the one optional field. Expiry and revocation are not checked here;
    // the row is returned whatever they hold.
    return OperatorSessionRow{st.text(0), st.text(1), st.text(2),
                              st.text(3), st.text(4), st.opt_text(5)};
}

}  // namespace operator_sessions

}  // namespace rotaly::store
