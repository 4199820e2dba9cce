/*
 * Holds the organisation-scoped SQL of the people screens: pay rate lists, invitations, account
 * links, shift summaries for staff and clients, clock state and claim cancellation. Shared SELECT
 * prefixes end in a join or WHERE clause so each query appends its own filters and ordering, and
 * small readers map result columns to row structs by position. The shift prefixes bind ?1 and ?2
 * themselves, so the functions that use them start their own parameters at ?3. Joins match on both
 * id and org_id, so rows of different organisations never pair up.
 */
#include "store/people_store.hpp"

#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::store::people {

namespace {

// The inner joins drop any rate whose staff or skill row is missing in the same organisation; they
// bring along the staff and skill names the list shows.
constexpr const char* pay_rate_columns =
    "SELECT p.id, p.staff_id, st.full_name, p.skill_id, sk.name, p.rate, p.effective_date "
    "FROM pay_rates p JOIN staff st ON st.id = p.staff_id AND st.org_id = p.org_id "
    "JOIN skills sk ON sk.id = p.skill_id AND sk.org_id = p.org_id ";

// rate is column 5, the only column read as a number.
PayRateListRow read_pay_rate(Statement& st) {
    return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.real(5), st.text(6)};
}

constexpr const char* invite_columns =
    "SELECT id, org_id, staff_id, user_id, email, code_hash, invited_by, created_at, expires_at "
    "FROM org_invites ";

// invited_by, column 6, is the only optional field.
InviteRow read_invite(Statement& st) {
    return {st.text(0), st.text(1),     st.text(2), st.text(3), st.text(4),
            st.text(5), st.opt_text(6), st.text(7), st.text(8)};
}

// Columns 4 to 6 are optional: location_id may be empty, and the client and location names come
// from LEFT JOINs that can find nothing.
ShiftBrief read_brief(Statement& st) {
    return {st.text(0),     st.text(1),     st.text(2),    st.text(3),
            st.opt_text(4), st.opt_text(5), st.opt_text(6)};
}

// A person's shifts are found through their assignments (a few hundred a year), not through
// the organisation's shifts by start (thousands a week): CROSS JOIN fixes that join order
// for SQLite's planner (PostgreSQL runs a plain JOIN).
constexpr const char* staff_shift_from =
    "SELECT s.id, s.start_at, s.end_at, s.status, s.location_id, c.full_name, l.name "
    "FROM shift_assignments a CROSS JOIN shifts s ON s.id = a.shift_id AND s.org_id = a.org_id "
    "LEFT JOIN clients c ON c.id = s.client_id AND c.org_id = s.org_id "
    "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
    "WHERE a.org_id = ?1 AND a.staff_id = ?2 ";

// The client join is inner, unlike the staff form, so a shift without a matching client row in the
// organisation is never listed.
constexpr const char* client_shift_from =
    "SELECT s.id, s.start_at, s.end_at, s.status, s.location_id, c.full_name, l.name "
    "FROM shifts s JOIN clients c ON c.id = s.client_id AND c.org_id = s.org_id "
    "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
    "WHERE s.org_id = ?1 AND s.client_id = ?2 ";

// Takes only the first row; callers add ORDER BY and LIMIT 1 so that it is the earliest.
std::optional<ShiftBrief> first_brief(Statement& st) {
    if (!st.step()) return std::nullopt;
    return read_brief(st);
}

}  // namespace

std::vector<PayRateListRow> pay_rates_of_staff(Connection& db, const std::string& org_id,
                                               const std::string& staff_id) {
    // lower() sorts skill names regardless of case; sk.id keeps two skills of the same name apart,
    // then dates run newest first and p.id settles rates of the same date.
    auto st = db.prepare(std::string(pay_rate_columns) +
                         "WHERE p.org_id = ?1 AND p.staff_id = ?2 "
                         "ORDER BY lower(sk.name), sk.id, p.effective_date DESC, p.id");
    st.bind_all(org_id, staff_id);
    std::vector<PayRateListRow> out;
    while (st.step()) out.push_back(read_pay_rate(st));
    return out;
}

std::optional<PayRateListRow> find_pay_rate(Connection& db, const std::string& org_id,
                                            const std::string& id) {
    auto st = db.prepare(std::string(pay_rate_columns) + "WHERE p.org_id = ?1 AND p.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_pay_rate(st);
}

// Scoped by org_id, so an id from another organisation deletes nothing.
void delete_pay_rate(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM pay_rates WHERE org_id = ?1 AND id = ?2").bind_all(org_id, id).run();
}

std::vector<InviteRow> invites(Connection& db, const std::string& org_id) {
    // Oldest first, with id settling equal creation times.
    auto st = db.prepare(std::string(invite_columns) + "WHERE org_id = ?1 ORDER BY created_at, id");
    st.bind_all(org_id);
    std::vector<InviteRow> out;
    while (st.step()) out.push_back(read_invite(st));
    return out;
}

std::optional<InviteRow> find_invite(Connection& db, const std::string& org_id,
                                     const std::string& id) {
    auto st = db.prepare(std::string(invite_columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_invite(st);
}

std::vector<InviteRow> invites_with_code(Connection& db, const std::string& user_id,
                                         const std::string& code_hash) {
    // Not filtered by organisation: the account's invitations with this digest in every
    // organisation, newest first.
    auto st = db.prepare(std::string(invite_columns) +
                         "WHERE user_id = ?1 AND code_hash = ?2 ORDER BY created_at DESC, id");
    st.bind_all(user_id, code_hash);
    std::vector<InviteRow> out;
    while (st.step()) out.push_back(read_invite(st));
    return out;
}

void insert_invite(Connection& db, const InviteRow& r) {
    db.prepare(
          "INSERT INTO org_invites (id, org_id, staff_id, user_id, email, code_hash, invited_by, "
          "created_at, expires_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(r.id, r.org_id, r.staff_id, r.user_id, r.email, r.code_hash, r.invited_by,
                  r.created_at, r.expires_at)
        .run();
}

void delete_invite(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM org_invites WHERE org_id = ?1 AND id = ?2").bind_all(org_id, id).run();
}

std::int64_t delete_invites_of_staff(Connection& db, const std::string& org_id,
                                     const std::string& staff_id) {
    db.prepare("DELETE FROM org_invites WHERE org_id = ?1 AND staff_id = ?2")
        .bind_all(org_id, staff_id)
        .run();
    // Read right after the delete so that it counts that statement's rows.
    return db.changes();
}

std::optional<std::string> staff_of_user(Connection& db, const std::string& org_id,
                                         const std::string& user_id) {
    // Returns the first matching staff id when several rows match.
    auto st = db.prepare("SELECT id FROM staff WHERE org_id = ?1 AND user_id = ?2");
    st.bind_all(org_id, user_id);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

void set_staff_user(Connection& db, const std::string& org_id, const std::string& staff_id,
                    const std::optional<std::string>& user_id, const std::string& at) {
    db.prepare("UPDATE staff SET user_id = ?3, updated_at = ?4 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, staff_id, user_id, at)
        .run();
}

std::vector<WorkplaceRow> workplaces(Connection& db, const std::string& user_id) {
    // Both the staff record and the organisation must be active; organisations are sorted by name
    // regardless of case, with id settling equal names.
    auto st = db.prepare(
        "SELECT o.id, o.name, s.id FROM staff s JOIN organisations o ON o.id = s.org_id "
        "WHERE s.user_id = ?1 AND s.active = 1 AND o.status = 'active' "
        "ORDER BY lower(o.name), o.id");
    st.bind_all(user_id);
    std::vector<WorkplaceRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2)});
    return out;
}

std::optional<ShiftBrief> next_for_staff(Connection& db, const std::string& org_id,
                                         const std::string& staff_id, const std::string& now) {
    // end_at > now keeps a shift in progress: with one running from 08:00 to 16:00 and now at
    // 12:00, that shift is returned ahead of any later one.
    auto st = db.prepare(std::string(staff_shift_from) +
                         "AND s.status <> 'cancelled' AND s.end_at > ?3 "
                         "ORDER BY s.start_at, s.id LIMIT 1");
    st.bind_all(org_id, staff_id, now);
    return first_brief(st);
}

std::int64_t count_for_staff(Connection& db, const std::string& org_id, const std::string& staff_id,
                             const std::string& from, const std::string& to) {
    // Uses the same assignment-first CROSS JOIN as staff_shift_from. Only start_at is tested, so a
    // shift that starts before `from` and runs into the range is not counted.
    auto st = db.prepare(
        "SELECT COUNT(*) FROM shift_assignments a CROSS JOIN shifts s ON s.id = a.shift_id AND "
        "s.org_id = a.org_id WHERE a.org_id = ?1 AND a.staff_id = ?2 AND s.status <> "
        "'cancelled' AND s.start_at >= ?3 AND s.start_at < ?4");
    st.bind_all(org_id, staff_id, from, to);
    // COUNT(*) always yields one row, so a person with no shifts in the range gets 0.
    st.step();
    return st.integer(0);
}

std::optional<ShiftBrief> next_for_client(Connection& db, const std::string& org_id,
                                          const std::string& client_id, const std::string& now,
                                          const std::string& earliest_start) {
    // Shifts run at most a day, so the start index bounds the search.
    auto st = db.prepare(std::string(client_shift_from) +
                         "AND s.status <> 'cancelled' AND s.end_at > ?3 AND s.start_at > ?4 "
                         "ORDER BY s.start_at, s.id LIMIT 1");
    // start_at > earliest_start only narrows the scan. With earliest_start a day before now, a
    // shift still running began less than a day ago and passes the test.
    st.bind_all(org_id, client_id, now, earliest_start);
    return first_brief(st);
}

std::int64_t count_for_client(Connection& db, const std::string& org_id,
                              const std::string& client_id, const std::string& from,
                              const std::string& to) {
    // Counted from shifts alone, without the client join that the list query uses.
    auto st = db.prepare(
        "SELECT COUNT(*) FROM shifts s WHERE s.org_id = ?1 AND s.client_id = ?2 AND s.status <> "
        "'cancelled' AND s.start_at >= ?3 AND s.start_at < ?4");
    st.bind_all(org_id, client_id, from, to);
    st.step();
    return st.integer(0);
}

std::vector<ShiftBrief> assigned_starting(Connection& db, const std::string& org_id,
                                          const std::string& staff_id, const std::string& from,
                                          const std::string& to) {
    // Only draft and published shifts are listed, so cancelled shifts and any other status are
    // left out.
    auto st = db.prepare(std::string(staff_shift_from) +
                         "AND s.status IN ('draft', 'published') AND s.start_at >= ?3 AND "
                         "s.start_at < ?4 ORDER BY s.start_at, s.id");
    st.bind_all(org_id, staff_id, from, to);
    std::vector<ShiftBrief> out;
    while (st.step()) out.push_back(read_brief(st));
    return out;
}

std::optional<std::string> latest_clock_event(Connection& db, const std::string& org_id,
                                              const std::string& staff_id, const std::string& now) {
    // Events after now are ignored; equal occurred_at times are settled by created_at, then by id.
    auto st = db.prepare(
        "SELECT event_type FROM clock_events WHERE org_id = ?1 AND staff_id = ?2 AND "
        "occurred_at <= ?3 ORDER BY occurred_at DESC, created_at DESC, id DESC LIMIT 1");
    st.bind_all(org_id, staff_id, now);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

std::map<std::string, std::string> latest_clock_events(Connection& db, const std::string& org_id,
                                                       const std::string& now) {
    // Sorted ascending by the keys latest_clock_event sorts descending, so the last row read for
    // each person is that person's latest event. Example: an event at 08:00 and another at 16:00,
    // with now at 17:00, leave the 16:00 event's type in the map.
    auto st = db.prepare(
        "SELECT staff_id, event_type FROM clock_events WHERE org_id = ?1 AND occurred_at <= ?2 "
        "ORDER BY staff_id, occurred_at, created_at, id");
    st.bind_all(org_id, now);
    std::map<std::string, std::string> out;
    while (st.step()) out[st.text(0)] = st.text(1);  // the last row of each person wins
    return out;
}

std::int64_t cancel_pending_claims(Connection& db, const std::string& org_id,
                                   const std::string& staff_id, const std::string& at) {
    // Only pending claims change; decided_at records when they were cancelled.
    db.prepare(
          "UPDATE open_shift_claims SET status = 'cancelled', decided_at = ?3 WHERE org_id = ?1 "
          "AND staff_id = ?2 AND status = 'pending'")
        .bind_all(org_id, staff_id, at)
        .run();
    return db.changes();
}

}  // namespace rotaly::store::people

namespace rotaly::store::people {
void insert_approved_time_off(Connection& db, const std::string& org_id,
                              const std::string& staff_id, const std::string& start_date,
                              const std::string& end_date, const std::string& reason) {
    // One timestamp is bound to ?7 and used for both created_at and decided_at, so the request
    // counts as decided when it is made; kind is always 'personal' and the id is new on each call.
    auto at = now_iso();
    db.prepare(
          "INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, "
          "reason, status, created_at, decided_at) VALUES (?1,?2,?3,?4,?5,'personal',?6,"
          "'approved',?7,?7)")
        .bind_all(new_id(), org_id, staff_id, start_date, end_date, reason, at)
        .run();
}
}  // namespace rotaly::store::people
