/*
 * SQL reads and writes for organisations, office users, sessions and e-mail codes, grouped in one
 * namespace each. Every function prepares a statement, binds positional parameters (?1, ?2, …) in
 * the order given to bind_all, then runs or steps it. Finders return nullopt when no row matches.
 * Writers report nothing back, so an update whose WHERE matches no row passes silently. Timestamps
 * arrive from the caller as strings and are stored as given.
 */
#include "store/accounts_store.hpp"

namespace rotaly::store {

namespace orgs {

// Two inserts run in this order. The org_settings row carries only org_id, so every other settings
// column takes the table's default.
void insert(Connection& db, const OrgRow& o) {
    db.prepare(
          "INSERT INTO organisations (id, name, timezone, status, created_at) VALUES "
          "(?1,?2,?3,?4,?5)")
        .bind_all(o.id, o.name, o.timezone, o.status, o.created_at)
        .run();
    db.prepare("INSERT INTO org_settings (org_id) VALUES (?1)").bind_all(o.id).run();
}

// Returns nullopt for an unknown id.
std::optional<OrgRow> find(Connection& db, const std::string& id) {
    auto st = db.prepare(
        "SELECT id, name, timezone, status, created_at FROM organisations WHERE id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return OrgRow{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
}

// Returns true as soon as one organisation exists. LIMIT 1 keeps the query from reading further.
bool any(Connection& db) {
    auto st = db.prepare("SELECT 1 FROM organisations LIMIT 1");
    return st.step();
}

void set_timezone(Connection& db, const std::string& id, const std::string& tz) {
    db.prepare("UPDATE organisations SET timezone = ?2 WHERE id = ?1").bind_all(id, tz).run();
}

}  // namespace orgs

namespace users {

namespace {
// The column list ends with a space so a WHERE clause can be appended directly. Its column order
// is the one read relies on.
constexpr const char* columns =
    "SELECT id, org_id, email, full_name, role, password_hash, email_verified, active, created_at "
    "FROM users ";

// The indexes follow the column order of `columns`: 6 and 7 are read as booleans, the rest as
// text.
UserRow read(Statement& st) {
    return UserRow{st.text(0), st.text(1),    st.text(2),    st.text(3), st.text(4),
                   st.text(5), st.boolean(6), st.boolean(7), st.text(8)};
}
}  // namespace

void insert(Connection& db, const UserRow& u) {
    db.prepare(
          "INSERT INTO users (id, org_id, email, full_name, role, password_hash, email_verified, "
          "active, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(u.id, u.org_id, u.email, u.full_name, u.role, u.password_hash, u.email_verified,
                  u.active, u.created_at)
        .run();
}

// Compares the address exactly as given, so lower-casing is the caller's job. Only the first
// matching row is returned.
std::optional<UserRow> find_by_email(Connection& db, const std::string& email) {
    auto st = db.prepare(std::string(columns) + "WHERE email = ?1");
    st.bind_all(email);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// Scoped to the organisation, so an id belonging to another organisation gives nullopt.
std::optional<UserRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// No organisation filter: any account with the id is returned.
std::optional<UserRow> find_any(Connection& db, const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// Leaves out role 'staff' but keeps inactive users. The list is sorted by name without regard to
// case, and id breaks ties between equal names.
std::vector<UserRow> list(Connection& db, const std::string& org_id) {
    auto st = db.prepare(std::string(columns) +
                         "WHERE org_id = ?1 AND role <> 'staff' ORDER BY lower(full_name), id");
    st.bind_all(org_id);
    std::vector<UserRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

// Filters list() in memory. Inactive users are skipped, and a user is kept for each entry of
// `roles` that equals their role. For example, roles {"owner","manager"} gives the active owners
// and managers in name order. A role named twice adds each matching user twice. 'staff' never
// matches, because list() excludes it.
std::vector<UserRow> with_roles(Connection& db, const std::string& org_id,
                                const std::vector<std::string>& roles) {
    std::vector<UserRow> out;
    for (const auto& u : list(db, org_id)) {
        if (!u.active) continue;
        for (const auto& r : roles)
            if (u.role == r) out.push_back(u);
    }
    return out;
}

void set_verified(Connection& db, const std::string& id) {
    db.prepare("UPDATE users SET email_verified = 1 WHERE id = ?1").bind_all(id).run();
}

void set_password_hash(Connection& db, const std::string& id, const std::string& hash) {
    db.prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1").bind_all(id, hash).run();
}

// Scoped to the organisation, so an id from another organisation changes nothing. The e-mail is
// stored as given, with no lower-casing here.
void update_profile(Connection& db, const std::string& org_id, const std::string& id,
                    const std::string& full_name, const std::string& email) {
    db.prepare("UPDATE users SET full_name = ?3, email = ?4 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, full_name, email)
        .run();
}

}  // namespace users

namespace sessions {

void insert(Connection& db, const SessionRow& s) {
    db.prepare(
          "INSERT INTO sessions (id, org_id, user_id, created_at, expires_at, revoked_at, "
          "staff_id) VALUES (?1,?2,?3,?4,?5,?6,?7)")
        .bind_all(s.id, s.org_id, s.user_id, s.created_at, s.expires_at, s.revoked_at, s.staff_id)
        .run();
}

std::optional<SessionRow> find(Connection& db, const std::string& id) {
    auto st = db.prepare(
        "SELECT id, org_id, user_id, created_at, expires_at, revoked_at, staff_id FROM sessions "
        "WHERE id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    // revoked_at and staff_id are nullable, so they are read as optional text.
    return SessionRow{st.text(0), st.text(1),     st.text(2),    st.text(3),
                      st.text(4), st.opt_text(5), st.opt_text(6)};
}

// The update touches a session only while revoked_at is NULL. The first revocation time therefore
// stays, and later calls do nothing.
void revoke(Connection& db, const std::string& id, const std::string& at) {
    db.prepare("UPDATE sessions SET revoked_at = ?2 WHERE id = ?1 AND revoked_at IS NULL")
        .bind_all(id, at)
        .run();
}

// IS DISTINCT FROM, unlike <>, is true when ?3 is NULL. A NULL keep therefore spares no session,
// and a given keep spares exactly that id.
void revoke_all_for_user(Connection& db, const std::string& user_id, const std::string& at,
                         const std::optional<std::string>& keep) {
    db.prepare(
          "UPDATE sessions SET revoked_at = ?2 WHERE user_id = ?1 AND revoked_at IS NULL AND id IS "
          "DISTINCT FROM ?3")
        .bind_all(user_id, at, keep)
        .run();
}

// Office sessions have a NULL staff_id, and NULL = ?2 is never true, so only mobile sessions for
// this staff record end.
void revoke_staff(Connection& db, const std::string& org_id, const std::string& staff_id,
                  const std::string& at) {
    db.prepare(
          "UPDATE sessions SET revoked_at = ?3 WHERE org_id = ?1 AND staff_id = ?2 AND revoked_at "
          "IS NULL")
        .bind_all(org_id, staff_id, at)
        .run();
}

}  // namespace sessions

namespace codes {

void insert(Connection& db, const CodeRow& c) {
    db.prepare(
          "INSERT INTO email_codes (id, org_id, user_id, purpose, code_hash, attempts, created_at, "
          "expires_at, used_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(c.id, c.org_id, c.user_id, c.purpose, c.code_hash, c.attempts, c.created_at,
                  c.expires_at, c.used_at)
        .run();
}

// Picks the newest row by created_at. rowid breaks ties between codes created at the same instant,
// so the later insert wins. used_at is returned so the caller can tell whether the code was used.
std::optional<CodeRow> latest(Connection& db, const std::string& user_id,
                              const std::string& purpose) {
    auto st = db.prepare(
        "SELECT id, org_id, user_id, purpose, code_hash, attempts, created_at, expires_at, used_at "
        "FROM email_codes "
        "WHERE user_id = ?1 AND purpose = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1");
    st.bind_all(user_id, purpose);
    if (!st.step()) return std::nullopt;
    return CodeRow{st.text(0), st.text(1), st.text(2),
                   st.text(3), st.text(4), static_cast<int>(st.integer(5)),
                   st.text(6), st.text(7), st.opt_text(8)};
}

// The count is incremented inside the database, not written back from a value read earlier.
void add_attempt(Connection& db, const std::string& id) {
    db.prepare("UPDATE email_codes SET attempts = attempts + 1 WHERE id = ?1").bind_all(id).run();
}

// Sets used_at whether or not it was already set.
void mark_used(Connection& db, const std::string& id, const std::string& at) {
    db.prepare("UPDATE email_codes SET used_at = ?2 WHERE id = ?1").bind_all(id, at).run();
}

// Only codes with used_at NULL are closed; codes used earlier keep their own time.
void retire_all(Connection& db, const std::string& user_id, const std::string& purpose,
                const std::string& at) {
    db.prepare(
          "UPDATE email_codes SET used_at = ?3 WHERE user_id = ?1 AND purpose = ?2 AND used_at IS "
          "NULL")
        .bind_all(user_id, purpose, at)
        .run();
}

}  // namespace codes

}  // namespace rotaly::store
