/*
 * Reads whole-organisation facts for staff recommendations, one query per kind: skills per person,
 * pay rates, weekly availability windows, booked shifts and approved time off. Each function binds
 * org_id as ?1 and returns plain rows, leaving ranking to the caller. The shift queries use CROSS
 * JOIN and a unary + on a.org_id. These are SQLite planner hints that fix the join order and keep
 * that column's index out of the plan, and the PostgreSQL engine rewrites them into plain SQL.
 */
#include "store/recommend_store.hpp"

#include "store/shift_store.hpp"
#include "util/time.hpp"

namespace rotaly::store::recommend_facts {

std::map<std::string, std::set<std::string>> skills_by_staff(Connection& db,
                                                             const std::string& org_id) {
    auto st = db.prepare("SELECT staff_id, skill_id FROM staff_skills WHERE org_id = ?1");
    st.bind_all(org_id);
    std::map<std::string, std::set<std::string>> out;
    while (st.step()) out[st.text(0)].insert(st.text(1));
    return out;
}

std::vector<PayRateRow> pay_rates(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT staff_id, skill_id, rate, effective_date FROM pay_rates WHERE org_id = ?1");
    st.bind_all(org_id);
    std::vector<PayRateRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.real(2), st.text(3)});
    return out;
}

std::vector<WindowRow> availability(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT staff_id, day_of_week, start_time, end_time FROM availability_windows WHERE org_id "
        "= ?1 "
        "ORDER BY staff_id, day_of_week, start_time");
    st.bind_all(org_id);
    std::vector<WindowRow> out;
    while (st.step())
        out.push_back({st.text(0), static_cast<int>(st.integer(1)), st.text(2), st.text(3)});
    return out;
}

std::vector<BookedRow> booked(Connection& db, const std::string& org_id, const std::string& from,
                              const std::string& to) {
    // A shift overlapping [from, to) may start before from, so the query looks back
    // kMaxShiftHours: with a bound of H hours, starts from (from minus H) onward qualify. If from
    // does not parse, lookback is from itself, and shifts that started earlier are missed.
    auto earliest = parse_instant(from);
    auto lookback =
        earliest ? format_instant(*earliest - std::chrono::hours{kMaxShiftHours}) : from;
    // start_at >= ?4 gives the range a lower bound, and end_at > ?2 then drops shifts that end at
    // or before from.
    auto st = db.prepare(
        "SELECT a.staff_id, s.id, s.start_at, s.end_at, l.name, l.timezone FROM shifts s "
        "CROSS JOIN shift_assignments a ON a.shift_id = s.id "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = ?1 "
        "WHERE s.org_id = ?1 AND +a.org_id = ?1 AND s.status <> 'cancelled' "
        "AND s.start_at >= ?4 AND s.start_at < ?3 AND s.end_at > ?2");
    // Binds ?2 = from, ?3 = to and ?4 = lookback, in the order the query expects.
    st.bind_all(org_id, from, to, lookback);
    std::vector<BookedRow> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4), st.opt_text(5)});
    return out;
}

std::vector<BookedRow> booked_starting(Connection& db, const std::string& org_id,
                                       const std::string& from, const std::string& to) {
    // Unlike booked, there is no lookback: a shift starting before from is left out even if it
    // runs into the range.
    auto st = db.prepare(
        "SELECT a.staff_id, s.id, s.start_at, s.end_at, l.name, l.timezone FROM shifts s "
        "CROSS JOIN shift_assignments a ON a.shift_id = s.id "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = ?1 "
        "WHERE s.org_id = ?1 AND +a.org_id = ?1 AND s.status <> 'cancelled' "
        "AND s.start_at >= ?2 AND s.start_at < ?3");
    st.bind_all(org_id, from, to);
    std::vector<BookedRow> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4), st.opt_text(5)});
    return out;
}

std::vector<TimeOffRow> time_off_between(Connection& db, const std::string& org_id,
                                         const std::string& from_day, const std::string& to_day) {
    // A request overlaps [from_day, to_day] when it starts on or before to_day and ends on or
    // after from_day, with dates compared as text. For example, days 3–5 against 5–9 match on day
    // 5.
    auto st = db.prepare(
        "SELECT staff_id, start_date, end_date, kind FROM time_off_requests WHERE org_id = ?1 "
        "AND status = 'approved' AND start_date <= ?3 AND end_date >= ?2 "
        "ORDER BY staff_id, start_date");
    st.bind_all(org_id, from_day, to_day);
    std::vector<TimeOffRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
    return out;
}

std::vector<TimeOffRow> approved_time_off(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT staff_id, start_date, end_date, kind FROM time_off_requests WHERE org_id = ?1 "
        "AND status = 'approved' ORDER BY staff_id, start_date");
    st.bind_all(org_id);
    std::vector<TimeOffRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
    return out;
}

std::set<std::string> on_time_off(Connection& db, const std::string& org_id,
                                  const std::string& day) {
    // One day is covered when start_date <= day <= end_date, and the set keeps a person once even
    // with several approved requests covering that day.
    auto st = db.prepare(
        "SELECT staff_id FROM time_off_requests WHERE org_id = ?1 AND status = 'approved' "
        "AND start_date <= ?2 AND end_date >= ?2");
    st.bind_all(org_id, day);
    std::set<std::string> out;
    while (st.step()) out.insert(st.text(0));
    return out;
}

}  // namespace rotaly::store::recommend_facts
