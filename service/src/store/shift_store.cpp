/*
 * Reads and writes shifts with their assignments, segments, clock events, policy settings and
 * no-show flags, and scopes every organisation-bound query by org_id. Range reads take shifts
 * overlapping [from, to) as start_at < to and end_at > from, and bound the scan from below with
 * lookback(from). That bound assumes no shift runs longer than kMaxShiftHours. Shift SELECTs share
 * kShiftColumns, decoded either into a fresh row by read_shift or into a reused row by
 * read_shift_into for streaming visitors. each_detail loads name maps and clock times first, then
 * walks one ordered join of shifts and assignments and emits one denormalised row per shift.
 */
#include "store/shift_store.hpp"

#include <algorithm>
#include <unordered_map>

#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::store {

namespace {

// The order fixes the indices 0 to 17 used by read_shift and read_shift_into. Every column carries
// the s. prefix, so the list still works when other tables are joined.
constexpr const char* kShiftColumns =
    "s.id, s.org_id, s.series_id, s.occurrence_date, s.start_at, s.end_at, s.status, s.client_id, "
    "s.service_type_id, s.location_id, s.notes, s.break_minutes, s.open_for_pickup, "
    "s.cancellation_reason, "
    "s.payroll_approved, s.billing_approved, s.created_at, s.updated_at";
// This is also the index of the first column after the shift columns, where each_detail reads
// a.staff_id, so it must grow with kShiftColumns.
constexpr int kShiftColumnCount = 18;

ShiftRow read_shift(Statement& st) {
    ShiftRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.series_id = st.opt_text(2);
    r.occurrence_date = st.opt_text(3);
    r.start_at = st.text(4);
    r.end_at = st.text(5);
    r.status = st.text(6);
    r.client_id = st.opt_text(7);
    r.service_type_id = st.opt_text(8);
    r.location_id = st.opt_text(9);
    r.notes = st.opt_text(10);
    r.break_minutes = st.opt_integer(11);
    r.open_for_pickup = st.boolean(12);
    r.cancellation_reason = st.opt_text(13);
    r.payroll_approved = st.boolean(14);
    r.billing_approved = st.boolean(15);
    r.created_at = st.text(16);
    r.updated_at = st.text(17);
    return r;
}

// A NULL column resets the optional. Otherwise the text is copied into the existing string, whose
// buffer is reused, before the next step can invalidate the view.
void assign_text(Statement& st, int col, std::optional<std::string>& out) {
    if (st.is_null(col)) {
        out.reset();
        return;
    }
    if (!out) out.emplace();
    out->assign(st.text_view(col));
}

// Fills a row that is reused from one step to the next: its strings keep their capacity,
// so a long list is read without an allocation per column.
void read_shift_into(Statement& st, ShiftRow& r) {
    r.id.assign(st.text_view(0));
    r.org_id.assign(st.text_view(1));
    assign_text(st, 2, r.series_id);
    assign_text(st, 3, r.occurrence_date);
    r.start_at.assign(st.text_view(4));
    r.end_at.assign(st.text_view(5));
    r.status.assign(st.text_view(6));
    assign_text(st, 7, r.client_id);
    assign_text(st, 8, r.service_type_id);
    assign_text(st, 9, r.location_id);
    assign_text(st, 10, r.notes);
    r.break_minutes = st.opt_integer(11);
    r.open_for_pickup = st.boolean(12);
    assign_text(st, 13, r.cancellation_reason);
    r.payroll_approved = st.boolean(14);
    r.billing_approved = st.boolean(15);
    r.created_at.assign(st.text_view(16));
    r.updated_at.assign(st.text_view(17));
}

// Steps the already bound statement to its end, building a new row for each result.
std::vector<ShiftRow> read_all(Statement& st) {
    std::vector<ShiftRow> out;
    while (st.step()) out.push_back(read_shift(st));
    return out;
}

// The earliest start a shift overlapping `from` can have; bounds range scans by the index.
std::string lookback(const std::string& from) {
    auto t = parse_instant(from);
    if (!t) return from;
    return format_instant(*t - std::chrono::hours{kMaxShiftHours});
}

// rest must begin with a JOIN or WHERE clause that uses the alias s.
std::string select_shifts(const std::string& rest) {
    return std::string("SELECT ") + kShiftColumns + " FROM shifts s " + rest;
}

}  // namespace

namespace shifts {

// Placeholders ?1 to ?18 follow the bind_all order, so the column list and the arguments must stay
// aligned.
void insert(Connection& db, const ShiftRow& s) {
    db.prepare(
          "INSERT INTO shifts (id, org_id, series_id, occurrence_date, start_at, end_at, status, "
          "client_id, "
          "service_type_id, location_id, notes, break_minutes, open_for_pickup, "
          "cancellation_reason, "
          "payroll_approved, billing_approved, created_at, updated_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)")
        .bind_all(s.id, s.org_id, s.series_id, s.occurrence_date, s.start_at, s.end_at, s.status,
                  s.client_id, s.service_type_id, s.location_id, s.notes, s.break_minutes,
                  s.open_for_pickup, s.cancellation_reason, s.payroll_approved, s.billing_approved,
                  s.created_at, s.updated_at)
        .run();
}

std::optional<ShiftRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(select_shifts("WHERE s.org_id = ?1 AND s.id = ?2"));
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_shift(st);
}

// Bound as ?2 = from, ?3 = to and ?4 = lookback. For a range of 09:00 to 17:00, a shift from 08:00
// to 09:00 is excluded because end_at is not after 09:00, while one from 16:00 to 18:00 is
// included. Cancelled shifts are not filtered out, and ordering by start_at and then id keeps ties
// stable.
std::vector<ShiftRow> overlapping(Connection& db, const std::string& org_id,
                                  const std::string& from, const std::string& to) {
    auto st =
        db.prepare(select_shifts("WHERE s.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
                                 "s.end_at > ?2 ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, from, to, lookback(from));
    return read_all(st);
}

// staff_id comes fifth in bind_all to match ?5. The assignment join also matches org_id, and a
// shift is returned once per matching assignment row.
std::vector<ShiftRow> overlapping_for_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id, const std::string& from,
                                            const std::string& to) {
    auto st = db.prepare(
        select_shifts("JOIN shift_assignments a ON a.shift_id = s.id AND a.org_id = s.org_id "
                      "WHERE s.org_id = ?1 AND a.staff_id = ?5 AND s.start_at >= ?4 AND s.start_at "
                      "< ?3 AND s.end_at > ?2 "
                      "ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, from, to, lookback(from), staff_id);
    return read_all(st);
}

// Uses the same overlap test as overlapping, with client_id bound as ?5.
std::vector<ShiftRow> overlapping_for_client(Connection& db, const std::string& org_id,
                                             const std::string& client_id, const std::string& from,
                                             const std::string& to) {
    auto st =
        db.prepare(select_shifts("WHERE s.org_id = ?1 AND s.client_id = ?5 AND s.start_at >= ?4 "
                                 "AND s.start_at < ?3 AND s.end_at > ?2 "
                                 "ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, from, to, lookback(from), client_id);
    return read_all(st);
}

// Only the start is tested, so a shift that began before from but is still running is not
// returned, and no lookback is needed.
std::vector<ShiftRow> starting_between(Connection& db, const std::string& org_id,
                                       const std::string& from, const std::string& to) {
    auto st = db.prepare(select_shifts(
        "WHERE s.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, from, to);
    return read_all(st);
}

// Returns every occurrence of the series, whatever its date or status.
std::vector<ShiftRow> of_series(Connection& db, const std::string& org_id,
                                const std::string& series_id) {
    auto st = db.prepare(
        select_shifts("WHERE s.org_id = ?1 AND s.series_id = ?2 ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, series_id);
    return read_all(st);
}

// Runs one find per id, skipping unknown ids and ids of other organisations. Output follows the
// input order, and a repeated id appears again.
std::vector<ShiftRow> by_ids(Connection& db, const std::string& org_id,
                             const std::vector<std::string>& ids) {
    std::vector<ShiftRow> out;
    for (const auto& id : ids) {
        if (auto s = find(db, org_id, id)) out.push_back(std::move(*s));
    }
    return out;
}

// The visitor sees the same ShiftRow object on every step, overwritten in place, so it must copy
// anything it keeps. Returning false stops the scan at once.
void each_overlapping(Connection& db, const std::string& org_id, const std::string& from,
                      const std::string& to, const std::function<bool(const ShiftRow&)>& visit) {
    auto st =
        db.prepare(select_shifts("WHERE s.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
                                 "s.end_at > ?2 ORDER BY s.start_at, s.id"));
    st.bind_all(org_id, from, to, lookback(from));
    ShiftRow row;
    while (st.step()) {
        read_shift_into(st, row);
        if (!visit(row)) return;
    }
}

// Copies each streamed row, because each_detail reuses one DetailRow for the whole walk.
std::vector<DetailRow> details(Connection& db, const std::string& org_id, const std::string& from,
                               const std::string& to) {
    std::vector<DetailRow> out;
    each_detail(db, org_id, from, to, [&](const DetailRow& d) {
        out.push_back(d);
        return true;
    });
    return out;
}

void each_detail(Connection& db, const std::string& org_id, const std::string& from,
                 const std::string& to, const std::function<bool(const DetailRow&)>& visit) {
    // One pass over the range, joined to the assignments (one row per person, a shift's rows
    // next to each other), plus small name tables: earlier versions scanned the range three
    // times and kept a 90-day map of staff names, which cost more than the rows themselves.
    auto names = [&](const char* sql) {
        // Builds an id-to-name map for the organisation from a two-column query.
        std::unordered_map<std::string, std::string> out;
        auto st = db.prepare(sql);
        st.bind_all(org_id);
        while (st.step()) out.emplace(st.text(0), st.text(1));
        return out;
    };
    auto locations = names("SELECT id, name FROM locations WHERE org_id = ?1");
    auto clients = names("SELECT id, full_name FROM clients WHERE org_id = ?1");
    auto types = names("SELECT id, name FROM service_types WHERE org_id = ?1");
    // Names come only from this organisation's staff, whatever an assignment points at.
    auto staff = names("SELECT id, full_name FROM staff WHERE org_id = ?1");
    // Clears out when the id is empty or unknown, so a name from the previous shift never stays on
    // the reused DetailRow.
    auto lookup = [](const std::unordered_map<std::string, std::string>& m,
                     const std::optional<std::string>& id, std::optional<std::string>& out) {
        auto it = id ? m.find(*id) : m.end();
        if (it == m.end()) {
            out.reset();
        } else {
            if (!out) out.emplace();
            out->assign(it->second);
        }
    };

    // Maps a shift id to its earliest clock_in time and its latest time of any event that is not a
    // clock_in or break. Either time may be empty.
    std::unordered_map<std::string,
                       std::pair<std::optional<std::string>, std::optional<std::string>>>
        worked;
    {
        // The CROSS JOIN keeps shifts as the outer table, and the unary plus stops the c.org_id
        // term from choosing the index. Example: events clock_in 09:02, break_start 12:00,
        // break_end 12:30 and clock_out 17:05 give (09:02, 17:05).
        auto st = db.prepare(
            "SELECT c.shift_id, MIN(CASE WHEN c.event_type = 'clock_in' THEN c.occurred_at END), "
            "MAX(CASE WHEN c.event_type NOT IN ('clock_in', 'break_start', 'break_end') THEN "
            "c.occurred_at END) "
            "FROM shifts s CROSS JOIN clock_events c ON c.shift_id = s.id "
            "WHERE s.org_id = ?1 AND +c.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
            "s.end_at > ?2 "
            "GROUP BY c.shift_id");
        st.bind_all(org_id, from, to, lookback(from));
        while (st.step()) worked.emplace(st.text(0), std::pair{st.opt_text(1), st.opt_text(2)});
    }

    // The LEFT JOIN keeps shifts that have no assignment as one row with a NULL staff_id. Ordering
    // by start_at and id keeps a shift's rows adjacent, which the grouping below relies on.
    auto st = db.prepare(std::string("SELECT ") + kShiftColumns +
                         ", a.staff_id FROM shifts s "
                         "LEFT JOIN shift_assignments a ON a.shift_id = s.id "
                         "WHERE s.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
                         "s.end_at > ?2 ORDER BY s.start_at, s.id");
    st.bind_all(org_id, from, to, lookback(from));
    // people holds views into the strings of the staff map, which outlives the loop, so the views
    // stay valid.
    DetailRow d;
    std::vector<std::string_view> people;
    std::string key;
    bool have = false;
    // The actual times are reset before the lookup, so a shift with no clock events shows none.
    // Names are sorted and joined with ", ", so Zoe and Adam become "Adam, Zoe", and no assignees
    // gives nullopt. The visitor's answer is passed back.
    auto emit = [&]() {
        const auto& shift = d.shift;
        d.actual_start_at.reset();
        d.actual_end_at.reset();
        if (auto it = worked.find(shift.id); it != worked.end()) {
            d.actual_start_at = it->second.first;
            d.actual_end_at = it->second.second;
        }
        if (people.empty()) {
            d.staff_names.reset();
        } else {
            std::sort(people.begin(), people.end());
            if (!d.staff_names) d.staff_names.emplace();
            d.staff_names->clear();
            for (std::size_t i = 0; i < people.size(); ++i) {
                if (i) *d.staff_names += ", ";
                d.staff_names->append(people[i]);
            }
        }
        lookup(locations, shift.location_id, d.location_name);
        lookup(clients, shift.client_id, d.client_name);
        lookup(types, shift.service_type_id, d.service_type_name);
        return visit(d);
    };
    while (st.step()) {
        // A change of shift id closes the previous group and emits it first. If the visitor
        // returns false, the walk stops before the next shift is read.
        if (!have || st.text_view(0) != d.shift.id) {
            if (have && !emit()) return;
            read_shift_into(st, d.shift);
            people.clear();
            have = true;
        }
        // A NULL means the shift has no assignment. Staff ids missing from this organisation's map
        // add no name, and key is reused so each lookup avoids a fresh string.
        if (!st.is_null(kShiftColumnCount)) {
            key.assign(st.text_view(kShiftColumnCount));
            auto it = staff.find(key);
            if (it != staff.end()) people.emplace_back(it->second);
        }
    }
    // Emits the last group, whose visitor result has nothing left to stop. An empty range calls
    // the visitor not at all.
    if (have) emit();
}

// series_id, occurrence_date, the approval columns and created_at are left untouched, and
// updated_at is always set to now.
void update(Connection& db, const ShiftRow& s) {
    db.prepare(
          "UPDATE shifts SET start_at = ?3, end_at = ?4, status = ?5, client_id = ?6, "
          "service_type_id = ?7, "
          "location_id = ?8, notes = ?9, break_minutes = ?10, open_for_pickup = ?11, "
          "cancellation_reason = ?12, "
          "updated_at = ?13 WHERE org_id = ?1 AND id = ?2")
        .bind_all(s.org_id, s.id, s.start_at, s.end_at, s.status, s.client_id, s.service_type_id,
                  s.location_id, s.notes, s.break_minutes, s.open_for_pickup, s.cancellation_reason,
                  now_iso())
        .run();
}

void remove(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM shifts WHERE org_id = ?1 AND id = ?2").bind_all(org_id, id).run();
}

// The unary plus keeps the org_id term off the index, so the lookup runs by shift_id, and LIMIT 1
// stops at the first event.
bool has_clock_events(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare("SELECT 1 FROM clock_events WHERE +org_id = ?1 AND shift_id = ?2 LIMIT 1");
    st.bind_all(org_id, id);
    return st.step();
}

// Any type other than "payroll" updates the billing columns. Unapproving stores NULL as the
// approver.
void set_approval(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& type, bool approved, const std::string& user_id) {
    // Two fixed statements rather than a column name taken from input.
    const char* sql =
        type == "payroll"
            ? "UPDATE shifts SET payroll_approved = ?3, payroll_approved_by = ?4, updated_at = ?5 "
              "WHERE org_id = ?1 AND id = ?2"
            : "UPDATE shifts SET billing_approved = ?3, billing_approved_by = ?4, updated_at = ?5 "
              "WHERE org_id = ?1 AND id = ?2";
    db.prepare(sql)
        .bind_all(org_id, id, approved,
                  approved ? std::optional<std::string>(user_id) : std::nullopt, now_iso())
        .run();
}

// True as soon as the organisation has one shift of any status.
bool any(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT 1 FROM shifts WHERE org_id = ?1 LIMIT 1");
    st.bind_all(org_id);
    return st.step();
}

// Both ends of the end_at range are inclusive, unlike the half-open overlap reads, and results are
// ordered by end time. Only published shifts are returned.
std::vector<ShiftRow> published_ended_between(Connection& db, const std::string& org_id,
                                              const std::string& from, const std::string& to) {
    auto st =
        db.prepare(select_shifts("WHERE s.status = 'published' AND s.end_at >= ?2 AND s.end_at <= "
                                 "?3 AND s.org_id = ?1 ORDER BY s.end_at, s.id"));
    st.bind_all(org_id, from, to);
    return read_all(st);
}

}  // namespace shifts

namespace assignments {

// The LEFT JOIN keeps an assignment whose staff row is missing or in another organisation, giving
// it an empty name. Rows come in the order the assignments were created.
std::vector<AssignmentRow> of_shift(Connection& db, const std::string& org_id,
                                    const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT a.id, a.shift_id, a.staff_id, st.full_name FROM shift_assignments a "
        "LEFT JOIN staff st ON st.id = a.staff_id AND st.org_id = a.org_id "
        "WHERE +a.org_id = ?1 AND a.shift_id = ?2 ORDER BY a.created_at, a.id");
    st.bind_all(org_id, shift_id);
    std::vector<AssignmentRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.opt_text(3)});
    return out;
}

// Uses the same overlap test as the shift range reads, and names are always left empty.
std::vector<AssignmentRow> in_range(Connection& db, const std::string& org_id,
                                    const std::string& from, const std::string& to) {
    auto st = db.prepare(
        "SELECT a.id, a.shift_id, a.staff_id FROM shifts s "
        "CROSS JOIN shift_assignments a ON a.shift_id = s.id "
        "WHERE s.org_id = ?1 AND +a.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
        "s.end_at > ?2 "
        "ORDER BY s.start_at, a.shift_id, a.created_at");
    st.bind_all(org_id, from, to, lookback(from));
    std::vector<AssignmentRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), std::nullopt});
    return out;
}

// Each call creates a fresh id. When the insert hits a conflict, nothing is written and false is
// returned, so a repeated add reports false.
bool add(Connection& db, const std::string& org_id, const std::string& shift_id,
         const std::string& staff_id) {
    db.prepare(
          "INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) "
          "VALUES (?1,?2,?3,?4,?5) ON CONFLICT DO NOTHING")
        .bind_all(new_id(), org_id, shift_id, staff_id, now_iso())
        .run();
    return db.changes() > 0;
}

// Returns false when the person was not assigned to the shift.
bool remove(Connection& db, const std::string& org_id, const std::string& shift_id,
            const std::string& staff_id) {
    db.prepare(
          "DELETE FROM shift_assignments WHERE org_id = ?1 AND shift_id = ?2 AND staff_id = ?3")
        .bind_all(org_id, shift_id, staff_id)
        .run();
    return db.changes() > 0;
}

// The shift being edited is excluded through except_shift, and cancelled shifts never count.
// Checking 09:00 to 13:00 against a held 12:00 to 15:00 gives true, while a held 13:00 to 15:00
// gives false. lookback is bound as ?6.
bool has_overlap(Connection& db, const std::string& org_id, const std::string& staff_id,
                 const std::string& from, const std::string& to, const std::string& except_shift) {
    auto st = db.prepare(
        "SELECT 1 FROM shift_assignments a JOIN shifts s ON s.id = a.shift_id "
        "WHERE a.org_id = ?1 AND s.org_id = ?1 AND a.staff_id = ?2 AND s.id <> ?5 AND s.status <> "
        "'cancelled' "
        "AND s.start_at >= ?6 AND s.start_at < ?4 AND s.end_at > ?3 LIMIT 1");
    st.bind_all(org_id, staff_id, from, to, except_shift, lookback(from));
    return st.step();
}

}  // namespace assignments

namespace segments {

// Segments come in start_at order, and a shift without segments gives an empty list.
std::vector<SegmentRow> of_shift(Connection& db, const std::string& org_id,
                                 const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT id, shift_id, service_type_id, start_at, end_at FROM shift_segments "
        "WHERE org_id = ?1 AND shift_id = ?2 ORDER BY start_at");
    st.bind_all(org_id, shift_id);
    std::vector<SegmentRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    return out;
}

// Results are grouped by shift in start order, with segments in time order inside each shift.
std::vector<SegmentRow> in_range(Connection& db, const std::string& org_id, const std::string& from,
                                 const std::string& to) {
    auto st = db.prepare(
        "SELECT g.id, g.shift_id, g.service_type_id, g.start_at, g.end_at FROM shifts s "
        "CROSS JOIN shift_segments g ON g.shift_id = s.id "
        "WHERE s.org_id = ?1 AND +g.org_id = ?1 AND s.start_at >= ?4 AND s.start_at < ?3 AND "
        "s.end_at > ?2 "
        "ORDER BY s.start_at, g.shift_id, g.start_at");
    st.bind_all(org_id, from, to, lookback(from));
    std::vector<SegmentRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    return out;
}

// All existing segments are deleted and each row is inserted with a new id, so old segment ids are
// not kept and r.id and r.shift_id are ignored. Empty rows simply remove every segment.
void replace(Connection& db, const std::string& org_id, const std::string& shift_id,
             const std::vector<SegmentRow>& rows) {
    db.prepare("DELETE FROM shift_segments WHERE org_id = ?1 AND shift_id = ?2")
        .bind_all(org_id, shift_id)
        .run();
    for (const auto& r : rows) {
        db.prepare(
              "INSERT INTO shift_segments (id, org_id, shift_id, service_type_id, start_at, "
              "end_at) "
              "VALUES (?1,?2,?3,?4,?5,?6)")
            .bind_all(new_id(), org_id, shift_id, r.service_type_id, r.start_at, r.end_at)
            .run();
    }
}

}  // namespace segments

namespace shift_people {

// Inactive staff are still returned, with active set to false, and nullopt means the id is not in
// the organisation.
std::optional<StaffBrief> staff(Connection& db, const std::string& org_id,
                                const std::string& staff_id) {
    auto st = db.prepare("SELECT id, full_name, active FROM staff WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, staff_id);
    if (!st.step()) return std::nullopt;
    return StaffBrief{st.text(0), st.text(1), st.boolean(2)};
}

// Only active staff are returned, sorted by full_name as stored, with id breaking ties.
std::vector<StaffBrief> active_staff(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT id, full_name, active FROM staff WHERE org_id = ?1 AND active = 1 ORDER BY "
        "full_name, id");
    st.bind_all(org_id);
    std::vector<StaffBrief> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.boolean(2)});
    return out;
}

std::vector<std::string> skill_ids_of_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id) {
    auto st = db.prepare("SELECT skill_id FROM staff_skills WHERE org_id = ?1 AND staff_id = ?2");
    st.bind_all(org_id, staff_id);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

// Pairs are (skill id, skill name), ordered by name, and an empty result means the service type
// requires no skills.
std::vector<std::pair<std::string, std::string>> required_skills(
    Connection& db, const std::string& org_id, const std::string& service_type_id) {
    auto st = db.prepare(
        "SELECT k.id, k.name FROM service_type_skills x JOIN skills k ON k.id = x.skill_id "
        "WHERE x.org_id = ?1 AND x.service_type_id = ?2 ORDER BY k.name");
    st.bind_all(org_id, service_type_id);
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step()) out.emplace_back(st.text(0), st.text(1));
    return out;
}

namespace {
// True when the query, bound with (org_id, id), yields at least one row.
bool exists(Connection& db, const char* sql, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(sql);
    st.bind_all(org_id, id);
    return st.step();
}
}  // namespace

bool location_exists(Connection& db, const std::string& org_id, const std::string& id) {
    return exists(db, "SELECT 1 FROM locations WHERE org_id = ?1 AND id = ?2", org_id, id);
}
bool client_exists(Connection& db, const std::string& org_id, const std::string& id) {
    return exists(db, "SELECT 1 FROM clients WHERE org_id = ?1 AND id = ?2", org_id, id);
}
bool service_type_exists(Connection& db, const std::string& org_id, const std::string& id) {
    return exists(db, "SELECT 1 FROM service_types WHERE org_id = ?1 AND id = ?2", org_id, id);
}

// Returns an empty string both for an unknown location and for a NULL timezone.
std::string location_zone(Connection& db, const std::string& org_id,
                          const std::string& location_id) {
    auto st = db.prepare("SELECT timezone FROM locations WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, location_id);
    if (!st.step()) return {};
    return st.opt_text(0).value_or("");
}

// Falls back to "UTC" when the organisation row is missing, unlike location_zone, which returns an
// empty string.
std::string org_zone(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT timezone FROM organisations WHERE id = ?1");
    st.bind_all(org_id);
    if (!st.step()) return "UTC";
    return st.text(0);
}

// Only approved requests count, and both start_date and end_date include the day, compared as
// text.
bool on_time_off(Connection& db, const std::string& org_id, const std::string& staff_id,
                 const std::string& day) {
    auto st = db.prepare(
        "SELECT 1 FROM time_off_requests WHERE org_id = ?1 AND staff_id = ?2 AND status = "
        "'approved' "
        "AND start_date <= ?3 AND end_date >= ?3 LIMIT 1");
    st.bind_all(org_id, staff_id, day);
    return st.step();
}

}  // namespace shift_people

namespace shift_clock {

// An unknown staff member gets the name '' through COALESCE. The adjuster's name is empty when the
// event was never adjusted or the user is not found, and events come in time order.
std::vector<ClockEventRow> of_shift(Connection& db, const std::string& org_id,
                                    const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT c.id, c.staff_id, COALESCE(st.full_name, ''), c.event_type, c.occurred_at, "
        "c.is_adjusted, "
        "c.original_occurred_at, u.full_name FROM clock_events c "
        "LEFT JOIN staff st ON st.id = c.staff_id AND st.org_id = c.org_id "
        "LEFT JOIN users u ON u.id = c.adjusted_by AND u.org_id = c.org_id "
        "WHERE +c.org_id = ?1 AND c.shift_id = ?2 ORDER BY c.occurred_at, c.id");
    st.bind_all(org_id, shift_id);
    std::vector<ClockEventRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.boolean(5),
                       st.opt_text(6), st.opt_text(7)});
    return out;
}

// Lists each staff member with any clock event on the shift once, of any event type.
std::vector<std::string> staff_with_activity(Connection& db, const std::string& org_id,
                                             const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT DISTINCT staff_id FROM clock_events WHERE +org_id = ?1 AND shift_id = ?2");
    st.bind_all(org_id, shift_id);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

// occurred_at is stored as given and may be in the past, while created_at records the moment of
// insertion.
void insert(Connection& db, const std::string& org_id, const std::string& shift_id,
            const std::string& staff_id, const std::string& event_type,
            const std::string& occurred_at, const std::string& source) {
    db.prepare(
          "INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
          "source, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)")
        .bind_all(new_id(), org_id, shift_id, staff_id, event_type, occurred_at, source, now_iso())
        .run();
}

}  // namespace shift_clock

namespace shift_policy {

namespace {
// Column 0, org_id, is read by the callers and not by read.
constexpr const char* kPolicyColumns =
    "SELECT org_id, cancel_cutoff_minutes, edit_cutoff_minutes, reassign_cutoff_minutes, "
    "open_shift_auto_approve, "
    "no_show_auto_flag, no_show_grace_after_end_minutes, late_threshold_minutes, "
    "weekly_hours_limit, no_show_flag_since "
    "FROM org_settings ";
// Index 0 is skipped, since callers that need the organisation take it from st.text(0).
PolicyRow read(Statement& st) {
    PolicyRow p;
    p.cancel_cutoff_minutes = st.integer(1);
    p.edit_cutoff_minutes = st.integer(2);
    p.reassign_cutoff_minutes = st.integer(3);
    p.open_shift_auto_approve = st.boolean(4);
    p.no_show_auto_flag = st.boolean(5);
    p.no_show_grace_after_end_minutes = st.integer(6);
    p.late_threshold_minutes = st.integer(7);
    p.weekly_hours_limit = st.real(8);
    p.no_show_flag_since = st.opt_text(9);
    return p;
}
}  // namespace

// A missing settings row yields a default PolicyRow and not an error.
PolicyRow of_org(Connection& db, const std::string& org_id) {
    auto st = db.prepare(std::string(kPolicyColumns) + "WHERE org_id = ?1");
    st.bind_all(org_id);
    if (!st.step()) return PolicyRow{};
    return read(st);
}

// Covers every organisation, with each policy paired with its org_id.
std::vector<std::pair<std::string, PolicyRow>> auto_flagging(Connection& db) {
    auto st = db.prepare(std::string(kPolicyColumns) + "WHERE no_show_auto_flag = 1");
    std::vector<std::pair<std::string, PolicyRow>> out;
    while (st.step()) out.emplace_back(st.text(0), read(st));
    return out;
}

// Covers every organisation that has a settings row, ordered by org_id.
std::vector<std::pair<std::string, PolicyRow>> all_orgs(Connection& db) {
    auto st = db.prepare(std::string(kPolicyColumns) + "ORDER BY org_id");
    std::vector<std::pair<std::string, PolicyRow>> out;
    while (st.step()) out.emplace_back(st.text(0), read(st));
    return out;
}

}  // namespace shift_policy

namespace no_shows {

// A new id is created on each call. When a conflicting flag already exists, nothing is written and
// false is returned, so a repeated flag reports false.
bool flag(Connection& db, const std::string& org_id, const std::string& shift_id,
          const std::string& staff_id, const std::string& source,
          const std::optional<std::string>& note, const std::optional<std::string>& by) {
    db.prepare(
          "INSERT INTO no_show_flags (id, org_id, shift_id, staff_id, source, note, "
          "flagged_by, flagged_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT DO NOTHING")
        .bind_all(new_id(), org_id, shift_id, staff_id, source, note, by, now_iso())
        .run();
    return db.changes() > 0;
}

}  // namespace no_shows

}  // namespace rotaly::store
