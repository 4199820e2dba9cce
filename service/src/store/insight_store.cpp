/*
 * Reads what dashboards show for one organisation: shifts starting in [from, to) with their staff,
 * segments, headcounts and clock windows, the names behind ids, and each user's saved layout.
 * Every query binds the organisation as ?1 and also filters each joined table on it. ReadSnapshot
 * runs such reads inside one transaction that its destructor rolls back.
 */
#include "store/insight_store.hpp"

namespace rotaly::store::insight {

namespace {

std::map<std::string, std::string> names(Connection& db, const char* sql,
                                         const std::string& org_id) {
    std::map<std::string, std::string> out;
    auto st = db.prepare(sql);
    // emplace keeps the first name read when an id repeats.
    st.bind_all(org_id);
    while (st.step()) out.emplace(st.text(0), st.text(1));
    return out;
}

}  // namespace

RangeFacts starting_in(Connection& db, const std::string& org_id, const std::string& from,
                       const std::string& to) {
    RangeFacts f;
    {
        // The org test sits in the ON clause, so a shift whose series is missing or belongs
        // elsewhere stays in the result. COALESCE then gives it a min_staff of 1.
        auto st = db.prepare(
            "SELECT s.id, s.series_id, s.start_at, s.end_at, s.status, s.client_id, "
            "s.service_type_id, s.location_id, COALESCE(r.min_staff, 1) "
            "FROM shifts s LEFT JOIN shift_series r ON r.id = s.series_id AND r.org_id = ?1 "
            "WHERE s.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 "
            "ORDER BY s.start_at, s.id");
        st.bind_all(org_id, from, to);
        while (st.step()) {
            WorkShift w;
            w.shift.id = st.text(0);
            w.shift.org_id = org_id;
            w.shift.series_id = st.opt_text(1);
            w.shift.start_at = st.text(2);
            w.shift.end_at = st.text(3);
            w.shift.status = st.text(4);
            w.shift.client_id = st.opt_text(5);
            w.shift.service_type_id = st.opt_text(6);
            w.shift.location_id = st.opt_text(7);
            w.min_staff = st.integer(8);
            f.shifts.push_back(std::move(w));
        }
    }
    {
        // The unary + and CROSS JOIN are SQLite planner hints. An assignment whose staff row is
        // missing from the organisation drops out. The ORDER BY leaves each shift's workers in
        // name order.
        auto st = db.prepare(
            "SELECT a.shift_id, a.staff_id, p.full_name FROM shifts s "
            "CROSS JOIN shift_assignments a ON a.shift_id = s.id "
            "CROSS JOIN staff p ON p.id = a.staff_id AND p.org_id = ?1 "
            "WHERE s.org_id = ?1 AND +a.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 "
            "ORDER BY a.shift_id, p.full_name, a.staff_id");
        st.bind_all(org_id, from, to);
        while (st.step()) f.workers[st.text(0)].push_back({st.text(1), st.text(2)});
    }
    {
        // Segments are keyed by shift id, which is column 1, and listed in start order. A shift
        // with no segments gets no entry.
        auto st = db.prepare(
            "SELECT g.id, g.shift_id, g.service_type_id, g.start_at, g.end_at FROM shifts s "
            "CROSS JOIN shift_segments g ON g.shift_id = s.id "
            "WHERE s.org_id = ?1 AND +g.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 "
            "ORDER BY g.shift_id, g.start_at");
        st.bind_all(org_id, from, to);
        while (st.step())
            f.segments[st.text(1)].push_back(
                {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    }
    return f;
}

std::vector<Headcount> headcounts_starting_in(Connection& db, const std::string& org_id,
                                              const std::string& from, const std::string& to) {
    // Counts only assignments whose staff row exists in the organisation, as starting_in does.
    // Cancelled shifts are left out here, but starting_in keeps them.
    auto st = db.prepare(
        "SELECT s.start_at, s.end_at, s.status, s.location_id, s.client_id, "
        "(SELECT COUNT(*) FROM shift_assignments a CROSS JOIN staff p ON p.id = a.staff_id "
        "AND p.org_id = ?1 WHERE a.shift_id = s.id AND a.org_id = ?1) "
        "FROM shifts s WHERE s.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 "
        "AND s.status <> 'cancelled' ORDER BY s.start_at, s.id");
    st.bind_all(org_id, from, to);
    std::vector<Headcount> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.opt_text(3), st.opt_text(4), st.integer(5)});
    return out;
}

Names names_of(Connection& db, const std::string& org_id) {
    Names n;
    n.clients = names(db, "SELECT id, full_name FROM clients WHERE org_id = ?1", org_id);
    n.service_types = names(db, "SELECT id, name FROM service_types WHERE org_id = ?1", org_id);
    n.locations = names(db, "SELECT id, name FROM locations WHERE org_id = ?1", org_id);
    return n;
}

std::map<std::string, WorkedWindow> worked_windows(Connection& db, const std::string& org_id,
                                                   const std::string& from, const std::string& to) {
    // CASE yields NULL for other event types, and MIN and MAX skip those NULLs. So a shift with
    // only a clock_in gets an empty end. Shifts with no clock events are absent.
    auto st = db.prepare(
        "SELECT c.shift_id, MIN(CASE WHEN c.event_type = 'clock_in' THEN c.occurred_at END), "
        "MAX(CASE WHEN c.event_type = 'clock_out' THEN c.occurred_at END) "
        "FROM shifts s CROSS JOIN clock_events c ON c.shift_id = s.id "
        "WHERE s.org_id = ?1 AND +c.org_id = ?1 AND s.start_at >= ?2 AND s.start_at < ?3 "
        "GROUP BY c.shift_id");
    st.bind_all(org_id, from, to);
    std::map<std::string, WorkedWindow> out;
    while (st.step()) out.emplace(st.text(0), WorkedWindow{st.opt_text(1), st.opt_text(2)});
    return out;
}

std::map<std::string, std::string> first_worked_start(Connection& db, const std::string& org_id) {
    // Shifts with no location are grouped under the empty key. A location that has only draft or
    // cancelled shifts gets no entry.
    auto st = db.prepare(
        "SELECT COALESCE(location_id, ''), MIN(start_at) FROM shifts "
        "WHERE org_id = ?1 AND status <> 'draft' AND status <> 'cancelled' "
        "GROUP BY COALESCE(location_id, '')");
    st.bind_all(org_id);
    std::map<std::string, std::string> out;
    while (st.step()) out.emplace(st.text(0), st.text(1));
    return out;
}

std::optional<std::string> layout_of(Connection& db, const std::string& org_id,
                                     const std::string& user_id) {
    auto st = db.prepare("SELECT layout FROM dashboard_layouts WHERE org_id = ?1 AND user_id = ?2");
    st.bind_all(org_id, user_id);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

void save_layout(Connection& db, const std::string& org_id, const std::string& user_id,
                 const std::string& layout, const std::string& now) {
    // The conflict target is user_id alone, so each user has one row. An update replaces layout
    // and updated_at but keeps the org_id first stored.
    db.prepare(
          "INSERT INTO dashboard_layouts (user_id, org_id, layout, updated_at) "
          "VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (user_id) DO UPDATE SET layout = excluded.layout, "
          "updated_at = excluded.updated_at")
        .bind_all(user_id, org_id, layout, now)
        .run();
}

}  // namespace rotaly::store::insight

namespace rotaly::store {

ReadSnapshot::ReadSnapshot(Connection& db) : db_(db) {
    // PostgreSQL gets an explicit repeatable-read, read-only snapshot. SQLite's plain BEGIN keeps
    // the following reads in one transaction.
    db_.exec(db_.engine() == Engine::sqlite ? "BEGIN"
                                            : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

ReadSnapshot::~ReadSnapshot() {
    // Errors are swallowed so that the destructor never throws.
    try {
        db_.exec("ROLLBACK");
    } catch (...) {
    }
}

}  // namespace rotaly::store
