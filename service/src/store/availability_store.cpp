/*
 * Reads and rewrites one person's weekly availability windows, always scoped by organisation and
 * listed by day, then start time.
 */
#include "store/availability_store.hpp"

#include "util/ids.hpp"

namespace rotaly::store::availability {

std::vector<WindowRow> of_staff(Connection& db, const std::string& org_id,
                                const std::string& staff_id) {
    auto st = db.prepare(
        "SELECT day_of_week, start_time, end_time FROM availability_windows WHERE org_id = ?1 AND "
        "staff_id = ?2 "
        "ORDER BY day_of_week, start_time");
    st.bind_all(org_id, staff_id);
    std::vector<WindowRow> out;
    while (st.step()) out.push_back({static_cast<int>(st.integer(0)), st.text(1), st.text(2)});
    return out;
}

void replace(Connection& db, const std::string& org_id, const std::string& staff_id,
             const std::vector<WindowRow>& windows) {
    // Every existing window of the person is deleted first. Each given window is then inserted
    // with a fresh id, so an empty vector leaves the person with no windows.
    db.prepare("DELETE FROM availability_windows WHERE org_id = ?1 AND staff_id = ?2")
        .bind_all(org_id, staff_id)
        .run();
    for (const auto& w : windows)
        db.prepare(
              "INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, "
              "end_time) "
              "VALUES (?1,?2,?3,?4,?5,?6)")
            .bind_all(new_id(), org_id, staff_id, w.day_of_week, w.start_time, w.end_time)
            .run();
}

}  // namespace rotaly::store::availability
