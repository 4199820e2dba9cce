/*
 * Applies settings-screen edits as single UPDATE or DELETE statements and serves the few reads
 * behind previews. Every statement binds the organisation as ?1 and, where a row is meant, its id
 * as ?2, so an id from another organisation changes or finds nothing. No write reports whether a
 * row was affected.
 */
#include "store/setup_store.hpp"

namespace rotaly::store {

namespace locations {

// Only name, address, timezone, latitude, longitude and active are written. An id not in the
// organisation updates nothing, and no error is raised.
void update(Connection& db, const LocationRow& r) {
    db.prepare(
          "UPDATE locations SET name = ?3, address = ?4, timezone = ?5, latitude = ?6, "
          "longitude = ?7, active = ?8 WHERE org_id = ?1 AND id = ?2")
        .bind_all(r.org_id, r.id, r.name, r.address, r.timezone, r.latitude, r.longitude, r.active)
        .run();
}

}  // namespace locations

namespace service_types {

// Writes only name, color and active, and an unknown id changes nothing without an error.
void update(Connection& db, const ServiceTypeRow& r) {
    db.prepare(
          "UPDATE service_types SET name = ?3, color = ?4, active = ?5 WHERE org_id = ?1 AND "
          "id = ?2")
        .bind_all(r.org_id, r.id, r.name, r.color, r.active)
        .run();
}

}  // namespace service_types

namespace skills {

// Both sides are lowered, so "Nursing" and "nursing" collide. No id is excluded, so a skill's own
// current name also counts as taken.
bool name_taken(Connection& db, const std::string& org_id, const std::string& name) {
    auto st = db.prepare("SELECT 1 FROM skills WHERE org_id = ?1 AND lower(name) = lower(?2)");
    st.bind_all(org_id, name);
    return st.step();
}

// Each query binds the same (org_id, id) pair. COUNT(*) always yields one row, so stepping once
// and reading column 0 is sound, and an unused or unknown skill gives zeros.
Usage usage(Connection& db, const std::string& org_id, const std::string& id) {
    auto count = [&](const char* sql) {
        auto st = db.prepare(sql);
        st.bind_all(org_id, id);
        st.step();
        return static_cast<int>(st.integer(0));
    };
    Usage u;
    u.staff = count("SELECT COUNT(*) FROM staff_skills WHERE org_id = ?1 AND skill_id = ?2");
    u.service_types =
        count("SELECT COUNT(*) FROM service_type_skills WHERE org_id = ?1 AND skill_id = ?2");
    u.pay_rates = count("SELECT COUNT(*) FROM pay_rates WHERE org_id = ?1 AND skill_id = ?2");
    return u;
}

// Rows that point at the skill are deleted first and the skills row last. An unknown id deletes
// nothing.
void remove(Connection& db, const std::string& org_id, const std::string& id) {
    for (const char* sql : {"DELETE FROM pay_rates WHERE org_id = ?1 AND skill_id = ?2",
                            "DELETE FROM staff_skills WHERE org_id = ?1 AND skill_id = ?2",
                            "DELETE FROM service_type_skills WHERE org_id = ?1 AND skill_id = ?2",
                            "DELETE FROM skills WHERE org_id = ?1 AND id = ?2"})
        db.prepare(sql).bind_all(org_id, id).run();
}

}  // namespace skills

namespace settings {

// flag_since is bound as given, so nullopt stores NULL. Other columns of org_settings, such as
// weekly_hours_limit, keep their values.
void set_policy(Connection& db, const std::string& org_id, const PolicyValues& p,
                const std::optional<std::string>& flag_since) {
    db.prepare(
          "UPDATE org_settings SET cancel_cutoff_minutes = ?2, edit_cutoff_minutes = ?3, "
          "reassign_cutoff_minutes = ?4, open_shift_auto_approve = ?5, no_show_auto_flag = ?6, "
          "no_show_grace_after_end_minutes = ?7, late_threshold_minutes = ?8, "
          "no_show_flag_since = ?9 WHERE org_id = ?1")
        .bind_all(org_id, p.cancel_cutoff_minutes, p.edit_cutoff_minutes, p.reassign_cutoff_minutes,
                  p.open_shift_auto_approve, p.no_show_auto_flag, p.no_show_grace_after_end_minutes,
                  p.late_threshold_minutes, flag_since)
        .run();
}

// Needs an existing org_settings row for the organisation; without one, nothing is written.
void set_mobile(Connection& db, const std::string& org_id, const MobileValues& m) {
    db.prepare(
          "UPDATE org_settings SET mobile_clock_enabled = ?2, mobile_availability_enabled = ?3, "
          "mobile_time_off_enabled = ?4, geofence_enabled = ?5, geofence_radius_meters = ?6 "
          "WHERE org_id = ?1")
        .bind_all(org_id, m.mobile_clock_enabled, m.mobile_availability_enabled,
                  m.mobile_time_off_enabled, m.geofence_enabled, m.geofence_radius_meters)
        .run();
}

}  // namespace settings

namespace team {

// Sorted by name ignoring case, with id breaking ties so equal names come back in a fixed order.
// Inactive users are included.
std::vector<MemberRow> list(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT id, full_name, email, role, location_id, active FROM users WHERE org_id = ?1 "
        "ORDER BY lower(full_name), id");
    st.bind_all(org_id);
    std::vector<MemberRow> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4), st.boolean(5)});
    return out;
}

// A nullopt location_id stores NULL and so clears the user's location.
void set_location(Connection& db, const std::string& org_id, const std::string& user_id,
                  const std::optional<std::string>& location_id) {
    db.prepare("UPDATE users SET location_id = ?3 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, user_id, location_id)
        .run();
}

// The row is kept and only active is set to 0, so repeating the call changes nothing further.
void deactivate(Connection& db, const std::string& org_id, const std::string& user_id) {
    db.prepare("UPDATE users SET active = 0 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, user_id)
        .run();
}

}  // namespace team

namespace shifts {

// The range is half-open on start_at, and cancelled shifts and any other statuses are left out.
// location_id stays empty for a shift with no location.
std::vector<StartRow> open_starts(Connection& db, const std::string& org_id,
                                  const std::string& from, const std::string& to) {
    auto st = db.prepare(
        "SELECT location_id, start_at FROM shifts WHERE org_id = ?1 AND start_at >= ?2 AND "
        "start_at < ?3 AND status IN ('draft', 'published') ORDER BY start_at");
    st.bind_all(org_id, from, to);
    std::vector<StartRow> out;
    while (st.step()) out.push_back({st.opt_text(0), st.text(1)});
    return out;
}

}  // namespace shifts

namespace no_shows {

// The set removes duplicates and sorts, and an unflagged shift gives an empty set.
std::set<std::string> flagged_staff(Connection& db, const std::string& org_id,
                                    const std::string& shift_id) {
    auto st = db.prepare("SELECT staff_id FROM no_show_flags WHERE org_id = ?1 AND shift_id = ?2");
    st.bind_all(org_id, shift_id);
    std::set<std::string> out;
    while (st.step()) out.insert(st.text(0));
    return out;
}

}  // namespace no_shows

namespace shift_clock {

// The join also matches org_id, so a clock event is only paired with a shift of the same
// organisation. The range applies to the shift's start and not to the event time. DISTINCT and the
// set keep each (shift, staff) pair once, even after several clock-ins.
std::set<std::pair<std::string, std::string>> clock_ins_between(Connection& db,
                                                                const std::string& org_id,
                                                                const std::string& from,
                                                                const std::string& to) {
    auto st = db.prepare(
        "SELECT DISTINCT c.shift_id, c.staff_id FROM clock_events c JOIN shifts s ON s.id = "
        "c.shift_id AND s.org_id = c.org_id WHERE c.org_id = ?1 AND c.event_type = 'clock_in' "
        "AND s.start_at >= ?2 AND s.start_at < ?3");
    st.bind_all(org_id, from, to);
    std::set<std::pair<std::string, std::string>> out;
    while (st.step()) out.emplace(st.text(0), st.text(1));
    return out;
}

}  // namespace shift_clock

}  // namespace rotaly::store
