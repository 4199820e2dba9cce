/*
 * Stores and reads three kinds of staff requests (shift swaps, open-shift claims and time off),
 * plus the shift lookups used when checking them. Reads join each request with its shift,
 * location, service type and staff names. The shared SELECT builders and read_* helpers must
 * therefore keep their column positions in step. Status changes go through move and answer, which
 * update only when the current status matches and report whether exactly one row changed. A caller
 * acting on a stale status gets false. Every insert fixes the new request's status to 'pending'.
 */
#include "store/requests_store.hpp"

#include "store/shift_store.hpp"
#include "util/time.hpp"

namespace rotaly::store::requests {

namespace {

// The shift columns every swap and claim read joins in, starting at column `c`.
constexpr const char* kShiftColumns =
    "s.id, s.start_at, s.end_at, s.status, l.timezone, l.name, st.name, st.color";
// The inner join on shifts drops any request whose shift is not found in the same organisation.
// Locations and service types are left joins, so a shift without them still appears with those
// columns null.
constexpr const char* kShiftJoins =
    "JOIN shifts s ON s.id = r.shift_id AND s.org_id = r.org_id "
    "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = r.org_id "
    "LEFT JOIN service_types st ON st.id = s.service_type_id AND st.org_id = r.org_id ";

// Reads the eight kShiftColumns values from column c onward. Swap reads start at 8 and claim reads
// at 6, after their own columns.
ShiftFacts read_shift(const Statement& st, int c) {
    return {st.text(c),         st.text(c + 1),     st.text(c + 2),     st.text(c + 3),
            st.opt_text(c + 4), st.opt_text(c + 5), st.opt_text(c + 6), st.opt_text(c + 7)};
}

// The requester is an inner join and the target a left join, since target_staff_id may be null for
// a swap offered to anyone. The string ends in a space so a WHERE clause can follow.
std::string swap_select() {
    return std::string(
               "SELECT r.id, r.requester_staff_id, rq.full_name, r.target_staff_id, tg.full_name, "
               "r.note, r.status, r.created_at, ") +
           kShiftColumns + " FROM swap_requests r " + kShiftJoins +
           "JOIN staff rq ON rq.id = r.requester_staff_id AND rq.org_id = r.org_id "
           "LEFT JOIN staff tg ON tg.id = r.target_staff_id AND tg.org_id = r.org_id ";
}

// Columns 0 to 7 are swap_select's request and staff-name columns in order; target id and name are
// optional because of the left join.
SwapRow read_swap(const Statement& st) {
    return {st.text(0),     st.text(1), st.text(2), st.opt_text(3),   st.opt_text(4),
            st.opt_text(5), st.text(6), st.text(7), read_shift(st, 8)};
}

// Same layout as swap_select, with a single staff join for the claimant; shift columns start at 6.
std::string claim_select() {
    return std::string("SELECT r.id, r.staff_id, p.full_name, r.note, r.status, r.created_at, ") +
           kShiftColumns + " FROM open_shift_claims r " + kShiftJoins +
           "JOIN staff p ON p.id = r.staff_id AND p.org_id = r.org_id ";
}

ClaimRow read_claim(const Statement& st) {
    return {st.text(0), st.text(1), st.text(2),       st.opt_text(3),
            st.text(4), st.text(5), read_shift(st, 6)};
}

// Time-off requests have no shift, so only the staff name is joined in.
constexpr const char* kTimeOffSelect =
    "SELECT r.id, r.staff_id, p.full_name, r.start_date, r.end_date, r.kind, r.reason, "
    "r.status, r.manager_note, r.created_at FROM time_off_requests r "
    "JOIN staff p ON p.id = r.staff_id AND p.org_id = r.org_id ";

TimeOffRow read_time_off(const Statement& st) {
    return {st.text(0), st.text(1),     st.text(2), st.text(3),     st.text(4),
            st.text(5), st.opt_text(6), st.text(7), st.opt_text(8), st.text(9)};
}

// ?2 status and ?3 staff filter, each off when null.
constexpr const char* kListWhere =
    "WHERE r.org_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR r.status = ?2) "
    "AND (CAST(?3 AS TEXT) IS NULL OR r.{who} = ?3) ORDER BY r.created_at DESC, r.id DESC";

// Replaces the first {who} with a column name. who is always a literal from this file, because it
// becomes SQL text rather than a bound value. Lists come out newest first, with id as tie-break.
std::string list_where(const std::string& who) {
    std::string w = kListWhere;
    w.replace(w.find("{who}"), 5, who);
    return w;
}

}  // namespace

namespace swaps {

void insert(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& shift_id, const std::string& requester_staff_id,
            const std::optional<std::string>& target_staff_id,
            const std::optional<std::string>& note, const std::string& created_at) {
    db.prepare(
          "INSERT INTO swap_requests (id, org_id, shift_id, requester_staff_id, target_staff_id, "
          "note, status, created_at) VALUES (?1,?2,?3,?4,?5,?6,'pending',?7)")
        .bind_all(id, org_id, shift_id, requester_staff_id, target_staff_id, note, created_at)
        .run();
}

std::optional<SwapRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(swap_select() + "WHERE r.org_id = ?1 AND r.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_swap(st);
}

// The staff filter matches the requester, not the target, so it lists the swaps a person asked
// for.
std::vector<SwapRow> list(Connection& db, const std::string& org_id, const ListFilter& filter) {
    auto st = db.prepare(swap_select() + list_where("requester_staff_id"));
    st.bind_all(org_id, filter.status, filter.staff_id);
    std::vector<SwapRow> out;
    while (st.step()) out.push_back(read_swap(st));
    return out;
}

// Swaps a staff member may answer: pending, on a shift starting after now, and either addressed to
// them or open to anyone but not raised by them. start_at and now are compared as text, so now
// must use the stored instant format. The soonest shift comes first.
std::vector<SwapRow> offers_to(Connection& db, const std::string& org_id,
                               const std::string& staff_id, const std::string& now) {
    auto st = db.prepare(swap_select() +
                         "WHERE r.org_id = ?1 AND r.status = 'pending' AND s.start_at > ?3 "
                         "AND (r.target_staff_id = ?2 OR (r.target_staff_id IS NULL AND "
                         "r.requester_staff_id <> ?2)) ORDER BY s.start_at, r.id");
    st.bind_all(org_id, staff_id, now);
    std::vector<SwapRow> out;
    while (st.step()) out.push_back(read_swap(st));
    return out;
}

// from holds one or two allowed current statuses. A single status is bound to both ?3 and ?4, so
// {"pending"} gives status IN ('pending', 'pending'). An empty from throws std::out_of_range from
// at(0). Returns false when the request is missing or its status is no longer in from, so two
// callers deciding the same request see only one success.
bool move(Connection& db, const std::string& org_id, const std::string& id,
          const std::vector<std::string>& from, const std::string& to,
          const std::optional<std::string>& decided_by, const std::string& at) {
    db.prepare(
          "UPDATE swap_requests SET status = ?5, decided_by = ?6, decided_at = ?7 "
          "WHERE org_id = ?1 AND id = ?2 AND status IN (?3, ?4)")
        .bind_all(org_id, id, from.at(0), from.size() > 1 ? from[1] : from[0], to, decided_by, at)
        .run();
    return db.changes() == 1;
}

// For an open swap the responder becomes target_staff_id, recording who took it. A swap addressed
// to someone else is not matched, and any status other than pending also returns false.
bool answer(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& staff_id, const std::string& to, const std::string& at) {
    db.prepare(
          "UPDATE swap_requests SET status = ?4, target_staff_id = ?3, responded_at = ?5 "
          "WHERE org_id = ?1 AND id = ?2 AND status = 'pending' "
          "AND (target_staff_id IS NULL OR target_staff_id = ?3)")
        .bind_all(org_id, id, staff_id, to, at)
        .run();
    return db.changes() == 1;
}

// True if the requester already has a pending or accepted_by_staff swap on this shift.
bool open_for(Connection& db, const std::string& org_id, const std::string& shift_id,
              const std::string& requester_staff_id) {
    auto st = db.prepare(
        "SELECT 1 FROM swap_requests WHERE org_id = ?1 AND shift_id = ?2 AND "
        "requester_staff_id = ?3 AND status IN ('pending', 'accepted_by_staff')");
    st.bind_all(org_id, shift_id, requester_staff_id);
    return st.step();
}

}  // namespace swaps

namespace claims {

void insert(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& shift_id, const std::string& staff_id,
            const std::optional<std::string>& note, const std::string& created_at) {
    db.prepare(
          "INSERT INTO open_shift_claims (id, org_id, shift_id, staff_id, note, status, "
          "created_at) VALUES (?1,?2,?3,?4,?5,'pending',?6)")
        .bind_all(id, org_id, shift_id, staff_id, note, created_at)
        .run();
}

std::optional<ClaimRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(claim_select() + "WHERE r.org_id = ?1 AND r.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_claim(st);
}

std::vector<ClaimRow> list(Connection& db, const std::string& org_id, const ListFilter& filter) {
    auto st = db.prepare(claim_select() + list_where("staff_id"));
    st.bind_all(org_id, filter.status, filter.staff_id);
    std::vector<ClaimRow> out;
    while (st.step()) out.push_back(read_claim(st));
    return out;
}

// Oldest claim first, with id as tie-break.
std::vector<ClaimRow> pending_of_shift(Connection& db, const std::string& org_id,
                                       const std::string& shift_id) {
    auto st = db.prepare(claim_select() +
                         "WHERE r.org_id = ?1 AND r.shift_id = ?2 AND r.status = 'pending' "
                         "ORDER BY r.created_at, r.id");
    st.bind_all(org_id, shift_id);
    std::vector<ClaimRow> out;
    while (st.step()) out.push_back(read_claim(st));
    return out;
}

// Single-status form of swaps::move: true only when the claim was in from and is now in to.
bool move(Connection& db, const std::string& org_id, const std::string& id, const std::string& from,
          const std::string& to, const std::optional<std::string>& decided_by,
          const std::string& at) {
    db.prepare(
          "UPDATE open_shift_claims SET status = ?4, decided_by = ?5, decided_at = ?6 "
          "WHERE org_id = ?1 AND id = ?2 AND status = ?3")
        .bind_all(org_id, id, from, to, decided_by, at)
        .run();
    return db.changes() == 1;
}

bool pending_exists(Connection& db, const std::string& org_id, const std::string& shift_id,
                    const std::string& staff_id) {
    auto st = db.prepare(
        "SELECT 1 FROM open_shift_claims WHERE org_id = ?1 AND shift_id = ?2 AND staff_id = ?3 "
        "AND status = 'pending'");
    st.bind_all(org_id, shift_id, staff_id);
    return st.step();
}

// Runs across every organisation and returns (org_id, claim id) pairs for pending claims whose
// shift started at or before now. The ordering keeps each organisation's claims together.
std::vector<std::pair<std::string, std::string>> pending_on_started(Connection& db,
                                                                    const std::string& now) {
    auto st = db.prepare(
        "SELECT c.org_id, c.id FROM open_shift_claims c "
        "JOIN shifts s ON s.id = c.shift_id AND s.org_id = c.org_id "
        "WHERE c.status = 'pending' AND s.start_at <= ?1 ORDER BY c.org_id, c.id");
    st.bind_all(now);
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step()) out.emplace_back(st.text(0), st.text(1));
    return out;
}

// Overlap test for [from, to): a claim's shift counts when it starts before to and ends after
// from. The lookback adds start_at >= from minus kMaxShiftHours, which drops no overlapping shift
// as long as none runs longer than that. If from does not parse, lookback is from itself, and
// shifts that began before from are not returned.
std::vector<ClaimRow> pending_of_staff_between(Connection& db, const std::string& org_id,
                                               const std::string& staff_id, const std::string& from,
                                               const std::string& to) {
    auto earliest = parse_instant(from);
    auto lookback =
        earliest ? format_instant(*earliest - std::chrono::hours{kMaxShiftHours}) : from;
    auto st = db.prepare(claim_select() +
                         "WHERE r.org_id = ?1 AND r.staff_id = ?2 AND r.status = 'pending' "
                         "AND s.start_at >= ?5 AND s.start_at < ?4 AND s.end_at > ?3 "
                         "ORDER BY s.start_at, r.id");
    // Binding order matters: ?3 is from, ?4 is to and ?5 is the lookback.
    st.bind_all(org_id, staff_id, from, to, lookback);
    std::vector<ClaimRow> out;
    while (st.step()) out.push_back(read_claim(st));
    return out;
}

}  // namespace claims

namespace time_off {

// manager_note is not inserted, and the status is fixed to 'pending'.
void insert(Connection& db, const std::string& org_id, const TimeOffRow& r) {
    db.prepare(
          "INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, "
          "reason, status, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,'pending',?8)")
        .bind_all(r.id, org_id, r.staff_id, r.start_date, r.end_date, r.kind, r.reason,
                  r.created_at)
        .run();
}

std::optional<TimeOffRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kTimeOffSelect) + "WHERE r.org_id = ?1 AND r.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_time_off(st);
}

std::vector<TimeOffRow> list(Connection& db, const std::string& org_id, const ListFilter& filter) {
    auto st = db.prepare(std::string(kTimeOffSelect) + list_where("staff_id"));
    st.bind_all(org_id, filter.status, filter.staff_id);
    std::vector<TimeOffRow> out;
    while (st.step()) out.push_back(read_time_off(st));
    return out;
}

// Inclusive day overlap against pending or approved requests. A request for days 3 to 5 overlaps a
// check for days 5 to 7, since start 3 <= 7 and end 5 >= 5. Requests in any other status never
// count.
bool overlaps_open(Connection& db, const std::string& org_id, const std::string& staff_id,
                   const std::string& from_day, const std::string& to_day) {
    auto st = db.prepare(
        "SELECT 1 FROM time_off_requests WHERE org_id = ?1 AND staff_id = ?2 "
        "AND status IN ('pending', 'approved') AND start_date <= ?4 AND end_date >= ?3");
    st.bind_all(org_id, staff_id, from_day, to_day);
    return st.step();
}

// COALESCE keeps the stored manager_note and decided_by when ?5 or ?6 is null, so a later move
// does not erase them. decided_at is always overwritten with at.
bool move(Connection& db, const std::string& org_id, const std::string& id, const std::string& from,
          const std::string& to, const std::optional<std::string>& manager_note,
          const std::optional<std::string>& decided_by, const std::string& at) {
    db.prepare(
          "UPDATE time_off_requests SET status = ?4, manager_note = COALESCE(?5, manager_note), "
          "decided_by = COALESCE(?6, decided_by), decided_at = ?7 "
          "WHERE org_id = ?1 AND id = ?2 AND status = ?3")
        .bind_all(org_id, id, from, to, manager_note, decided_by, at)
        .run();
    return db.changes() == 1;
}

}  // namespace time_off

// Shifts assigned to staff_id that are not cancelled and overlap [from, to), using the same
// kMaxShiftHours lookback as claims::pending_of_staff_between. Columns are read in place rather
// than through read_shift because the service type colour is not selected.
std::vector<HeldShift> held_between(Connection& db, const std::string& org_id,
                                    const std::string& staff_id, const std::string& from,
                                    const std::string& to) {
    auto earliest = parse_instant(from);
    auto lookback =
        earliest ? format_instant(*earliest - std::chrono::hours{kMaxShiftHours}) : from;
    auto st = db.prepare(
        "SELECT s.id, s.start_at, s.end_at, s.status, l.timezone, l.name, st.name "
        "FROM shift_assignments a JOIN shifts s ON s.id = a.shift_id AND s.org_id = a.org_id "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = a.org_id "
        "LEFT JOIN service_types st ON st.id = s.service_type_id AND st.org_id = a.org_id "
        "WHERE a.org_id = ?1 AND a.staff_id = ?2 AND s.status <> 'cancelled' "
        "AND s.start_at >= ?5 AND s.start_at < ?4 AND s.end_at > ?3 ORDER BY s.start_at, s.id");
    st.bind_all(org_id, staff_id, from, to, lookback);
    std::vector<HeldShift> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4),
                       st.opt_text(5), st.opt_text(6)});
    return out;
}

// Unassigned published shifts open for pickup whose start falls in [from, to). Unlike the overlap
// queries, a shift that started before from is excluded. The NOT EXISTS matches assignments by
// shift id alone. Columns follow kShiftColumns, so read_shift reads from 0.
std::vector<ShiftFacts> open_shifts(Connection& db, const std::string& org_id,
                                    const std::string& from, const std::string& to) {
    auto st = db.prepare(
        "SELECT s.id, s.start_at, s.end_at, s.status, l.timezone, l.name, st.name, st.color "
        "FROM shifts s "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
        "LEFT JOIN service_types st ON st.id = s.service_type_id AND st.org_id = s.org_id "
        "WHERE s.org_id = ?1 AND s.status = 'published' AND s.open_for_pickup = 1 "
        "AND s.start_at >= ?2 AND s.start_at < ?3 "
        "AND NOT EXISTS (SELECT 1 FROM shift_assignments a WHERE a.shift_id = s.id) "
        "ORDER BY s.start_at, s.id");
    st.bind_all(org_id, from, to);
    std::vector<ShiftFacts> out;
    while (st.step()) out.push_back(read_shift(st, 0));
    return out;
}

// Overwrites a request's stored timestamps. For swaps, responded_at and decided_at change only if
// already set, so a null stays null. For claims and time off, decided_at keeps its value when it
// is null or ?4 is null, and otherwise becomes decided_at; responded_at serves only in that test.
void set_times(Connection& db, const std::string& org_id, Kind kind, const std::string& id,
               const std::string& created_at, const std::string& responded_at,
               const std::string& decided_at) {
    const char* sql = nullptr;
    switch (kind) {
        case Kind::swap:
            sql =
                "UPDATE swap_requests SET created_at = ?3, "
                "responded_at = CASE WHEN responded_at IS NULL THEN NULL ELSE ?4 END, "
                "decided_at = CASE WHEN decided_at IS NULL THEN NULL ELSE ?5 END "
                "WHERE org_id = ?1 AND id = ?2";
            break;
        case Kind::claim:
            sql =
                "UPDATE open_shift_claims SET created_at = ?3, "
                "decided_at = CASE WHEN decided_at IS NULL OR CAST(?4 AS TEXT) IS NULL "
                "THEN decided_at ELSE ?5 END WHERE org_id = ?1 AND id = ?2";
            break;
        case Kind::time_off:
            sql =
                "UPDATE time_off_requests SET created_at = ?3, "
                "decided_at = CASE WHEN decided_at IS NULL OR CAST(?4 AS TEXT) IS NULL "
                "THEN decided_at ELSE ?5 END WHERE org_id = ?1 AND id = ?2";
            break;
    }
    db.prepare(sql).bind_all(org_id, id, created_at, responded_at, decided_at).run();
}

}  // namespace rotaly::store::requests
