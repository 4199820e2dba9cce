/*
 * Reads and writes the reference data a rota needs: skills, staff, clients, locations, service
 * types and one settings row per organisation. Each function is a thin wrapper over prepared
 * statements and binds org_id in its WHERE clause or insert values. Staff and service types carry
 * skill lists that come from link tables. list and find read the main row first and then attach
 * names and ids gathered by skill_lists, while set_skills and set_required_skills rewrite the
 * links through replace_links. Inserts and updates leave the skill lists alone, so saving skills
 * always needs the matching set call as well.
 */
#include "store/reference_store.hpp"

#include <map>

namespace rotaly::store {

namespace skills {

std::vector<SkillRow> list(Connection& db, const std::string& org_id) {
    // Names sort case-insensitively, and id breaks ties between names that are equal once
    // lower-cased.
    auto st = db.prepare("SELECT id, name FROM skills WHERE org_id = ?1 ORDER BY lower(name), id");
    st.bind_all(org_id);
    std::vector<SkillRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1)});
    return out;
}

// Returns nullopt both when the id does not exist and when it belongs to another organisation.
std::optional<SkillRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare("SELECT id, name FROM skills WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return SkillRow{st.text(0), st.text(1)};
}

// Matches regardless of letter case. There is no ORDER BY, so if several rows differ only by case,
// which one is returned is not fixed.
std::optional<SkillRow> find_by_name(Connection& db, const std::string& org_id,
                                     const std::string& name) {
    auto st =
        db.prepare("SELECT id, name FROM skills WHERE org_id = ?1 AND lower(name) = lower(?2)");
    st.bind_all(org_id, name);
    if (!st.step()) return std::nullopt;
    return SkillRow{st.text(0), st.text(1)};
}

// created_at is passed separately because SkillRow has no timestamp field.
void insert(Connection& db, const std::string& org_id, const SkillRow& s,
            const std::string& created_at) {
    db.prepare("INSERT INTO skills (id, org_id, name, created_at) VALUES (?1,?2,?3,?4)")
        .bind_all(s.id, org_id, s.name, created_at)
        .run();
}

// Runs one query per input id and keeps the input order, so duplicates survive. For ids {a, x, a}
// where only a is a skill of the organisation, the result is {a, a}. An empty ids vector returns
// an empty result without touching the database.
std::vector<std::string> existing(Connection& db, const std::string& org_id,
                                  const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) {
        Statement q = db.prepare("SELECT 1 FROM skills WHERE org_id = ?1 AND id = ?2");
        q.bind_all(org_id, id);
        if (q.step()) out.push_back(id);
    }
    return out;
}

}  // namespace skills

namespace {

// Skill names and ids per owner row (staff or service type), each list by skill name.
struct SkillLists {
    // names[o][k] and ids[o][k] describe the same skill for owner o, because skill_lists pushes to
    // both in the same step. Owners with no links have no key.
    std::map<std::string, std::vector<std::string>> names, ids;
};

// Runs one of the two *_skills_sql queries, whose columns are owner id, skill id and skill name.
// With only empty, every owner in the organisation is collected; with an id, just that owner. Rows
// arrive ordered by lower-cased skill name across all owners, so each owner's vectors end up in
// name order too.
SkillLists skill_lists(Connection& db, const char* sql, const std::string& org_id,
                       const std::optional<std::string>& only) {
    SkillLists out;
    auto st = db.prepare(sql);
    st.bind_all(org_id, only);
    while (st.step()) {
        out.names[st.text(0)].push_back(st.text(2));
        out.ids[st.text(0)].push_back(st.text(1));
    }
    return out;
}

// The inner join to skills on both id and org_id means a link whose skill is missing, or sits in
// another organisation, never appears in the lists. A null ?2 makes the CAST test true, which
// turns the owner filter off.
constexpr const char* staff_skills_sql =
    "SELECT ss.staff_id, s.id, s.name FROM staff_skills ss JOIN skills s ON s.id = ss.skill_id AND "
    "s.org_id = ss.org_id "
    "WHERE ss.org_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR ss.staff_id = ?2) ORDER BY "
    "lower(s.name)";
// Same shape as staff_skills_sql, for the skills a service type requires.
constexpr const char* type_skills_sql =
    "SELECT ts.service_type_id, s.id, s.name FROM service_type_skills ts JOIN skills s ON s.id = "
    "ts.skill_id AND "
    "s.org_id = ts.org_id WHERE ts.org_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR ts.service_type_id "
    "= ?2) ORDER "
    "BY lower(s.name)";

// Ends in a space so callers can append a WHERE clause directly. The column order here is the
// order read_staff reads by index.
constexpr const char* staff_columns =
    "SELECT id, org_id, full_name, email, phone, employment_type, active, user_id, created_at, "
    "updated_at FROM staff ";

// Fills every field except skills and skill_ids, which callers attach from skill_lists.
StaffRow read_staff(Statement& st) {
    StaffRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.full_name = st.text(2);
    r.email = st.opt_text(3);
    r.phone = st.opt_text(4);
    r.employment_type = st.opt_text(5);
    r.active = st.boolean(6);
    r.user_id = st.opt_text(7);
    r.created_at = st.text(8);
    r.updated_at = st.text(9);
    return r;
}

// Replaces all links of one owner by deleting them and then inserting one row per skill id, so an
// empty skill_ids clears the owner's skills. Ids are not checked against the skills table here;
// one that matches no skill of the organisation is stored but dropped by the join in the
// *_skills_sql reads. del_sql must take org and owner as ?1 and ?2, and ins_sql takes org, owner
// and skill as ?1 to ?3.
void replace_links(Connection& db, const char* del_sql, const char* ins_sql,
                   const std::string& org_id, const std::string& owner_id,
                   const std::vector<std::string>& skill_ids) {
    db.prepare(del_sql).bind_all(org_id, owner_id).run();
    for (const auto& skill : skill_ids) db.prepare(ins_sql).bind_all(org_id, owner_id, skill).run();
}

}  // namespace

namespace staff {

std::vector<StaffRow> list(Connection& db, const std::string& org_id) {
    // Loads the skill links of every staff member in one query up front, so listing costs two
    // queries whatever the staff count.
    auto lists = skill_lists(db, staff_skills_sql, org_id, std::nullopt);
    auto st =
        db.prepare(std::string(staff_columns) + "WHERE org_id = ?1 ORDER BY lower(full_name), id");
    st.bind_all(org_id);
    std::vector<StaffRow> out;
    while (st.step()) {
        auto r = read_staff(st);
        // operator[] yields an empty vector for staff without skills, adding a key to the local
        // map as a side effect.
        r.skills = lists.names[r.id];
        r.skill_ids = lists.ids[r.id];
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<StaffRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(staff_columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    auto r = read_staff(st);
    // The skill query runs only once the staff row is found, filtered by this id so only this
    // person's links are read.
    auto lists = skill_lists(db, staff_skills_sql, org_id, id);
    r.skills = lists.names[id];
    r.skill_ids = lists.ids[id];
    return r;
}

// The skills and skill_ids in the row are ignored; set_skills writes the links.
void insert(Connection& db, const StaffRow& r) {
    db.prepare(
          "INSERT INTO staff (id, org_id, full_name, email, phone, employment_type, active, "
          "user_id, created_at, "
          "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)")
        .bind_all(r.id, r.org_id, r.full_name, r.email, r.phone, r.employment_type, r.active,
                  r.user_id, r.created_at, r.updated_at)
        .run();
}

// org_id and id only select the row and cannot be changed this way. created_at and the skill links
// stay as they are. Nothing here checks how many rows changed, so an unknown id goes unnoticed.
void update(Connection& db, const StaffRow& r) {
    db.prepare(
          "UPDATE staff SET full_name = ?3, email = ?4, phone = ?5, employment_type = ?6, active = "
          "?7, user_id = ?8, "
          "updated_at = ?9 WHERE org_id = ?1 AND id = ?2")
        .bind_all(r.org_id, r.id, r.full_name, r.email, r.phone, r.employment_type, r.active,
                  r.user_id, r.updated_at)
        .run();
}

void set_skills(Connection& db, const std::string& org_id, const std::string& staff_id,
                const std::vector<std::string>& skill_ids) {
    // ON CONFLICT DO NOTHING turns any link insert that hits a uniqueness or key conflict into a
    // no-op instead of an error.
    replace_links(db, "DELETE FROM staff_skills WHERE org_id = ?1 AND staff_id = ?2",
                  "INSERT INTO staff_skills (org_id, staff_id, skill_id) VALUES (?1,?2,?3) "
                  "ON CONFLICT DO NOTHING",
                  org_id, staff_id, skill_ids);
}

}  // namespace staff

namespace clients {

namespace {
constexpr const char* columns =
    "SELECT id, org_id, full_name, email, phone, address, notes, active, created_at, updated_at "
    "FROM clients ";
// Positional aggregate initialisation, so the order must match both the columns string and
// ClientRow's field order.
ClientRow read(Statement& st) {
    return ClientRow{st.text(0),     st.text(1),     st.text(2),    st.opt_text(3), st.opt_text(4),
                     st.opt_text(5), st.opt_text(6), st.boolean(7), st.text(8),     st.text(9)};
}
}  // namespace

std::vector<ClientRow> list(Connection& db, const std::string& org_id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 ORDER BY lower(full_name), id");
    st.bind_all(org_id);
    std::vector<ClientRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

std::optional<ClientRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

void insert(Connection& db, const ClientRow& r) {
    db.prepare(
          "INSERT INTO clients (id, org_id, full_name, email, phone, address, notes, active, "
          "created_at, updated_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)")
        .bind_all(r.id, r.org_id, r.full_name, r.email, r.phone, r.address, r.notes, r.active,
                  r.created_at, r.updated_at)
        .run();
}

void update(Connection& db, const ClientRow& r) {
    db.prepare(
          "UPDATE clients SET full_name = ?3, email = ?4, phone = ?5, address = ?6, notes = ?7, "
          "active = ?8, "
          "updated_at = ?9 WHERE org_id = ?1 AND id = ?2")
        .bind_all(r.org_id, r.id, r.full_name, r.email, r.phone, r.address, r.notes, r.active,
                  r.updated_at)
        .run();
}

}  // namespace clients

namespace locations {

namespace {
constexpr const char* columns =
    "SELECT id, org_id, name, address, timezone, latitude, longitude, active, created_at FROM "
    "locations ";
// The brace order follows LocationRow's fields and the columns string; latitude and longitude are
// read with opt_real as optional numbers.
LocationRow read(Statement& st) {
    return LocationRow{st.text(0),     st.text(1),     st.text(2),
                       st.opt_text(3), st.opt_text(4), st.opt_real(5),
                       st.opt_real(6), st.boolean(7),  st.text(8)};
}
}  // namespace

std::vector<LocationRow> list(Connection& db, const std::string& org_id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 ORDER BY lower(name), id");
    st.bind_all(org_id);
    std::vector<LocationRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

std::optional<LocationRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

void insert(Connection& db, const LocationRow& r) {
    db.prepare(
          "INSERT INTO locations (id, org_id, name, address, timezone, latitude, longitude, "
          "active, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(r.id, r.org_id, r.name, r.address, r.timezone, r.latitude, r.longitude, r.active,
                  r.created_at)
        .run();
}

}  // namespace locations

namespace service_types {

namespace {
constexpr const char* columns =
    "SELECT id, org_id, name, color, active, created_at FROM service_types ";
ServiceTypeRow read(Statement& st) {
    ServiceTypeRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.name = st.text(2);
    r.color = st.opt_text(3);
    r.active = st.boolean(4);
    r.created_at = st.text(5);
    return r;
}
}  // namespace

std::vector<ServiceTypeRow> list(Connection& db, const std::string& org_id) {
    // As in staff::list, all required-skill links are loaded once and handed out by service type
    // id.
    auto lists = skill_lists(db, type_skills_sql, org_id, std::nullopt);
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 ORDER BY lower(name), id");
    st.bind_all(org_id);
    std::vector<ServiceTypeRow> out;
    while (st.step()) {
        auto r = read(st);
        r.required_skills = lists.names[r.id];
        r.required_skill_ids = lists.ids[r.id];
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<ServiceTypeRow> find(Connection& db, const std::string& org_id,
                                   const std::string& id) {
    auto st = db.prepare(std::string(columns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    auto r = read(st);
    auto lists = skill_lists(db, type_skills_sql, org_id, id);
    r.required_skills = lists.names[id];
    r.required_skill_ids = lists.ids[id];
    return r;
}

// required_skills and required_skill_ids are not written here; set_required_skills stores them.
void insert(Connection& db, const ServiceTypeRow& r) {
    db.prepare(
          "INSERT INTO service_types (id, org_id, name, color, active, created_at) VALUES "
          "(?1,?2,?3,?4,?5,?6)")
        .bind_all(r.id, r.org_id, r.name, r.color, r.active, r.created_at)
        .run();
}

// Same delete-then-insert replacement as staff::set_skills, applied to service_type_skills.
void set_required_skills(Connection& db, const std::string& org_id,
                         const std::string& service_type_id,
                         const std::vector<std::string>& skill_ids) {
    replace_links(db, "DELETE FROM service_type_skills WHERE org_id = ?1 AND service_type_id = ?2",
                  "INSERT INTO service_type_skills (org_id, service_type_id, skill_id) "
                  "VALUES (?1,?2,?3) ON CONFLICT DO NOTHING",
                  org_id, service_type_id, skill_ids);
}

}  // namespace service_types

namespace settings {

// With no settings row the first step finds nothing, and the untouched OrgSettingsRow comes back.
// Callers then see the declared defaults (40 weekly hours, multiplier 1.5 and so on) rather than
// an error.
OrgSettingsRow get(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT weekly_hours_limit, overtime_multiplier, breaks_enabled, clients_enabled, "
        "cancel_cutoff_minutes, "
        "edit_cutoff_minutes, reassign_cutoff_minutes, open_shift_auto_approve, no_show_auto_flag, "
        "no_show_grace_after_end_minutes, late_threshold_minutes, mobile_clock_enabled, "
        "mobile_availability_enabled, "
        "mobile_time_off_enabled, geofence_enabled, geofence_radius_meters FROM org_settings WHERE "
        "org_id = ?1");
    st.bind_all(org_id);
    OrgSettingsRow r;
    if (!st.step()) return r;
    // Narrows the integer column to int; the minute and metre values are read through it.
    auto i = [&](int c) { return static_cast<int>(st.integer(c)); };
    // Indexes follow the SELECT list above, so adding a column means updating both.
    r.weekly_hours_limit = st.real(0);
    r.overtime_multiplier = st.real(1);
    r.breaks_enabled = st.boolean(2);
    r.clients_enabled = st.boolean(3);
    r.cancel_cutoff_minutes = i(4);
    r.edit_cutoff_minutes = i(5);
    r.reassign_cutoff_minutes = i(6);
    r.open_shift_auto_approve = st.boolean(7);
    r.no_show_auto_flag = st.boolean(8);
    r.no_show_grace_after_end_minutes = i(9);
    r.late_threshold_minutes = i(10);
    r.mobile_clock_enabled = st.boolean(11);
    r.mobile_availability_enabled = st.boolean(12);
    r.mobile_time_off_enabled = st.boolean(13);
    r.geofence_enabled = st.boolean(14);
    r.geofence_radius_meters = i(15);
    return r;
}

// Only updates an existing row. If the organisation has no settings row, nothing is written and
// get keeps returning the defaults.
void set_work(Connection& db, const std::string& org_id, double weekly_hours_limit,
              double overtime_multiplier, bool breaks_enabled) {
    db.prepare(
          "UPDATE org_settings SET weekly_hours_limit = ?2, overtime_multiplier = ?3, "
          "breaks_enabled = ?4 WHERE org_id "
          "= ?1")
        .bind_all(org_id, weekly_hours_limit, overtime_multiplier, breaks_enabled)
        .run();
}

// Like set_work, this has no effect when the settings row does not exist.
void set_clients_enabled(Connection& db, const std::string& org_id, bool enabled) {
    db.prepare("UPDATE org_settings SET clients_enabled = ?2 WHERE org_id = ?1")
        .bind_all(org_id, enabled)
        .run();
}

}  // namespace settings

}  // namespace rotaly::store
