/*
 * SQL for attendance: clock punches, who is in right now, assigned shifts with no clock-in yet,
 * short shift descriptions, no-show flags with their counts, remembered no-show removals and the
 * time a demo scene was built. Each query filters on the organisation id bound as ?1, and every
 * join also matches org_id, so rows of another organisation are never read. Shared SELECT prefixes
 * are paired with readers that take columns by position, so a prefix and its reader must change
 * together. Times are compared as text, so every stored and passed timestamp must use one ISO
 * format for ordering to hold.
 */
#include "store/attendance_store.hpp"

#include "util/time.hpp"

namespace rotaly::store::attendance {

namespace {

// Columns 0 to 17 in the order read_punch reads them. The staff name is coalesced to '' so a punch
// whose staff row is gone still reads as text. The adjuster's name comes from users and is null
// when nobody adjusted the punch. The trailing space lets callers append a WHERE directly.
constexpr const char* kPunchColumns =
    "SELECT c.id, c.org_id, c.shift_id, c.staff_id, COALESCE(st.full_name, ''), c.event_type, "
    "c.occurred_at, c.original_occurred_at, c.is_adjusted, c.adjusted_by, u.full_name, "
    "c.source, c.device_id, c.device_event_id, c.latitude, c.longitude, c.entered_by, "
    "c.created_at FROM clock_events c "
    "LEFT JOIN staff st ON st.id = c.staff_id AND st.org_id = c.org_id "
    "LEFT JOIN users u ON u.id = c.adjusted_by AND u.org_id = c.org_id ";

// The order punches happened in: by time, then as they were recorded.
constexpr const char* kPunchOrder = " ORDER BY c.occurred_at, c.created_at, c.id";

// Maps the current row of a kPunchColumns query; every nullable column goes through opt_text or
// opt_real.
PunchRow read_punch(Statement& st) {
    PunchRow p;
    p.id = st.text(0);
    p.org_id = st.text(1);
    p.shift_id = st.opt_text(2);
    p.staff_id = st.text(3);
    p.staff_name = st.text(4);
    p.event_type = st.text(5);
    p.occurred_at = st.text(6);
    p.original_occurred_at = st.opt_text(7);
    p.is_adjusted = st.boolean(8);
    p.adjusted_by = st.opt_text(9);
    p.adjusted_by_name = st.opt_text(10);
    p.source = st.text(11);
    p.device_id = st.opt_text(12);
    p.device_event_id = st.opt_text(13);
    p.latitude = st.opt_real(14);
    p.longitude = st.opt_real(15);
    p.entered_by = st.opt_text(16);
    p.created_at = st.text(17);
    return p;
}

// Steps the statement to its end, so the rows come in the query's own ORDER BY.
std::vector<PunchRow> punches(Statement& st) {
    std::vector<PunchRow> out;
    while (st.step()) out.push_back(read_punch(st));
    return out;
}

// The timezone falls back from the location to the organisation and then to 'UTC', so column 4 is
// never null and read_brief can take it as text. The inner join to organisations drops a shift
// whose organisation row is missing.
constexpr const char* kShiftBrief =
    "SELECT s.id, s.start_at, s.end_at, s.status, COALESCE(l.timezone, o.timezone, 'UTC'), "
    "s.location_id, l.name, l.latitude, l.longitude, cl.full_name, sv.name "
    "FROM shifts s JOIN organisations o ON o.id = s.org_id "
    "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
    "LEFT JOIN clients cl ON cl.id = s.client_id AND cl.org_id = s.org_id "
    "LEFT JOIN service_types sv ON sv.id = s.service_type_id AND sv.org_id = s.org_id ";

// Aggregate initialisation by position: the field order of ShiftBrief must match columns 0 to 10
// of kShiftBrief.
ShiftBrief read_brief(Statement& st) {
    return {st.text(0),     st.text(1),     st.text(2),     st.text(3),
            st.text(4),     st.opt_text(5), st.opt_text(6), st.opt_real(7),
            st.opt_real(8), st.opt_text(9), st.opt_text(10)};
}

// Flags join their shift and organisation with inner joins, so a flag whose shift row is missing
// is never listed or found. Shift times, place and client are copied onto the row for display, and
// the resolver's name is null while nobody has resolved the flag.
constexpr const char* kFlagColumns =
    "SELECT f.id, f.shift_id, f.staff_id, COALESCE(st.full_name, ''), s.start_at, s.end_at, "
    "COALESCE(l.timezone, o.timezone, 'UTC'), cl.full_name, l.name, sv.name, f.flagged_at, "
    "f.source, f.staff_responded_at, f.staff_reason_code, f.staff_reason, f.resolution, "
    "u.full_name, f.resolution_note "
    "FROM no_show_flags f JOIN shifts s ON s.id = f.shift_id AND s.org_id = f.org_id "
    "JOIN organisations o ON o.id = f.org_id "
    "LEFT JOIN staff st ON st.id = f.staff_id AND st.org_id = f.org_id "
    "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
    "LEFT JOIN clients cl ON cl.id = s.client_id AND cl.org_id = s.org_id "
    "LEFT JOIN service_types sv ON sv.id = s.service_type_id AND sv.org_id = s.org_id "
    "LEFT JOIN users u ON u.id = f.resolved_by AND u.org_id = f.org_id ";

// Reads columns 0 to 17 of kFlagColumns by position; resolution is read as text and so must never
// be null.
FlagRow read_flag(Statement& st) {
    FlagRow f;
    f.id = st.text(0);
    f.shift_id = st.text(1);
    f.staff_id = st.text(2);
    f.staff_name = st.text(3);
    f.start_at = st.text(4);
    f.end_at = st.text(5);
    f.timezone = st.text(6);
    f.client_name = st.opt_text(7);
    f.location_name = st.opt_text(8);
    f.service_type_name = st.opt_text(9);
    f.flagged_at = st.text(10);
    f.source = st.text(11);
    f.staff_responded_at = st.opt_text(12);
    f.staff_reason_code = st.opt_text(13);
    f.staff_reason = st.opt_text(14);
    f.resolution = st.text(15);
    f.resolved_by_name = st.opt_text(16);
    f.resolution_note = st.opt_text(17);
    return f;
}

}  // namespace

std::optional<PunchRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kPunchColumns) + "WHERE c.org_id = ?1 AND c.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_punch(st);
}

// Looks a punch up by the id the device gave it within the organisation. If several rows share
// that id, the first row stepped is returned.
std::optional<PunchRow> find_by_device_event(Connection& db, const std::string& org_id,
                                             const std::string& device_event_id) {
    auto st =
        db.prepare(std::string(kPunchColumns) + "WHERE c.org_id = ?1 AND c.device_event_id = ?2");
    st.bind_all(org_id, device_event_id);
    if (!st.step()) return std::nullopt;
    return read_punch(st);
}

// The lower bound is inclusive and there is no upper bound, so this returns every later punch, in
// the order they happened.
std::vector<PunchRow> of_staff_from(Connection& db, const std::string& org_id,
                                    const std::string& staff_id, const std::string& from) {
    auto st =
        db.prepare(std::string(kPunchColumns) +
                   "WHERE c.org_id = ?1 AND c.staff_id = ?2 AND c.occurred_at >= ?3" + kPunchOrder);
    st.bind_all(org_id, staff_id, from);
    return punches(st);
}

// Only strictly earlier punches count. Ties use the reverse of kPunchOrder, so the answer is the
// last punch that of_staff_from would list before `before`. For example, of two punches at the
// same time, the later recorded one wins. Returns nullopt when the staff member has no earlier
// punch.
std::optional<std::string> type_before(Connection& db, const std::string& org_id,
                                       const std::string& staff_id, const std::string& before) {
    auto st = db.prepare(
        "SELECT event_type FROM clock_events WHERE org_id = ?1 AND staff_id = ?2 AND "
        "occurred_at < ?3 ORDER BY occurred_at DESC, created_at DESC, id DESC LIMIT 1");
    st.bind_all(org_id, staff_id, before);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

std::vector<PunchRow> of_shift(Connection& db, const std::string& org_id,
                               const std::string& shift_id) {
    auto st = db.prepare(std::string(kPunchColumns) + "WHERE c.org_id = ?1 AND c.shift_id = ?2" +
                         kPunchOrder);
    st.bind_all(org_id, shift_id);
    return punches(st);
}

// is_adjusted, original_occurred_at and adjusted_by are not written here; set_time fills them.
// Nullable members bind as NULL when empty.
void insert(Connection& db, const PunchRow& p) {
    db.prepare(
          "INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
          "source, device_id, device_event_id, latitude, longitude, entered_by, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)")
        .bind_all(p.id, p.org_id, p.shift_id, p.staff_id, p.event_type, p.occurred_at, p.source,
                  p.device_id, p.device_event_id, p.latitude, p.longitude, p.entered_by,
                  p.created_at)
        .run();
}

// Overwrites original_occurred_at with whatever the caller passes. To keep the first recorded time
// across repeated edits, the caller must pass the stored original, not the current time.
void set_time(Connection& db, const std::string& org_id, const std::string& id,
              const std::string& occurred_at, const std::string& original_occurred_at,
              const std::string& adjusted_by) {
    db.prepare(
          "UPDATE clock_events SET occurred_at = ?3, original_occurred_at = ?4, is_adjusted = 1, "
          "adjusted_by = ?5 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, occurred_at, original_occurred_at, adjusted_by)
        .run();
}

void remove(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM clock_events WHERE org_id = ?1 AND id = ?2").bind_all(org_id, id).run();
}

// One row per active staff member. The first subquery gives the type of their latest punch at or
// before now, of any kind. The join finds their latest clock_in at or before now, together with
// its shift, location and client. That clock_in can predate a later clock_out, so the first column
// tells whether the person is still in. Staff with no punches get nulls throughout.
std::vector<PresenceRow> presence(Connection& db, const std::string& org_id,
                                  const std::string& now) {
    auto st = db.prepare(
        "SELECT st.id, st.full_name, st.employment_type, "
        "(SELECT c.event_type FROM clock_events c WHERE c.org_id = st.org_id AND "
        " c.staff_id = st.id AND c.occurred_at <= ?2 "
        " ORDER BY c.occurred_at DESC, c.created_at DESC, c.id DESC LIMIT 1), "
        "ci.occurred_at, ci.shift_id, ci.device_id, l.name, cl.id, cl.full_name "
        "FROM staff st "
        "LEFT JOIN clock_events ci ON ci.id = (SELECT c.id FROM clock_events c WHERE "
        " c.org_id = st.org_id AND c.staff_id = st.id AND c.event_type = 'clock_in' AND "
        " c.occurred_at <= ?2 ORDER BY c.occurred_at DESC, c.created_at DESC, c.id DESC LIMIT 1) "
        "LEFT JOIN shifts s ON s.id = ci.shift_id AND s.org_id = st.org_id "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = st.org_id "
        "LEFT JOIN clients cl ON cl.id = s.client_id AND cl.org_id = st.org_id "
        "WHERE st.org_id = ?1 AND st.active = 1 ORDER BY lower(st.full_name), st.id");
    // ?2 is used by both subqueries, so both look at the same instant.
    st.bind_all(org_id, now);
    std::vector<PresenceRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.opt_text(2), st.opt_text(3), st.opt_text(4),
                       st.opt_text(5), st.opt_text(6), st.opt_text(7), st.opt_text(8),
                       st.opt_text(9)});
    return out;
}

// One row per assignment of a published or in_progress shift that began by started_by (?3) and has
// not ended by now (?2), with no clock_in by that staff member on that shift. For example, with
// now at 09:10 and started_by at 09:05, a 09:00 to 17:00 shift is listed but one starting at 09:08
// is not. Binding a null staff_id switches the staff filter off through the CAST(... AS TEXT) IS
// NULL test.
std::vector<LateRow> late(Connection& db, const std::string& org_id, const std::string& now,
                          const std::string& started_by,
                          const std::optional<std::string>& staff_id) {
    auto st = db.prepare(
        "SELECT s.id, a.staff_id, COALESCE(st.full_name, ''), s.start_at, s.end_at, l.name, "
        "cl.full_name FROM shifts s "
        "JOIN shift_assignments a ON a.shift_id = s.id AND a.org_id = s.org_id "
        "LEFT JOIN staff st ON st.id = a.staff_id AND st.org_id = s.org_id "
        "LEFT JOIN locations l ON l.id = s.location_id AND l.org_id = s.org_id "
        "LEFT JOIN clients cl ON cl.id = s.client_id AND cl.org_id = s.org_id "
        "WHERE s.org_id = ?1 AND s.status IN ('published', 'in_progress') AND "
        "s.start_at <= ?3 AND s.end_at > ?2 AND (CAST(?4 AS TEXT) IS NULL OR a.staff_id = ?4) AND "
        "NOT EXISTS (SELECT 1 FROM clock_events c WHERE c.org_id = s.org_id AND "
        " c.shift_id = s.id AND c.staff_id = a.staff_id AND c.event_type = 'clock_in') "
        "ORDER BY s.start_at, lower(COALESCE(st.full_name, '')), a.staff_id");
    // The bind order differs from the order the placeholders appear in the SQL: ?2 is now and ?3
    // is started_by.
    st.bind_all(org_id, now, started_by, staff_id);
    std::vector<LateRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.opt_text(5),
                       st.opt_text(6)});
    return out;
}

std::optional<ShiftBrief> shift_brief(Connection& db, const std::string& org_id,
                                      const std::string& shift_id) {
    auto st = db.prepare(std::string(kShiftBrief) + "WHERE s.org_id = ?1 AND s.id = ?2");
    st.bind_all(org_id, shift_id);
    if (!st.step()) return std::nullopt;
    return read_brief(st);
}

// Overlap test with strict bounds: a shift that only touches the window is left out. For a window
// of 08:00 to 12:00, a shift from 06:00 to 08:00 is excluded. Draft and cancelled shifts are
// skipped.
std::vector<ShiftBrief> shifts_of_staff(Connection& db, const std::string& org_id,
                                        const std::string& staff_id, const std::string& from,
                                        const std::string& to) {
    auto st = db.prepare(std::string(kShiftBrief) +
                         "JOIN shift_assignments a ON a.shift_id = s.id AND a.org_id = s.org_id "
                         "WHERE s.org_id = ?1 AND a.staff_id = ?2 AND s.end_at > ?3 AND "
                         "s.start_at < ?4 AND s.status NOT IN ('draft', 'cancelled') "
                         "ORDER BY s.start_at, s.id");
    st.bind_all(org_id, staff_id, from, to);
    std::vector<ShiftBrief> out;
    while (st.step()) out.push_back(read_brief(st));
    return out;
}

bool is_assigned(Connection& db, const std::string& org_id, const std::string& shift_id,
                 const std::string& staff_id) {
    auto st = db.prepare(
        "SELECT 1 FROM shift_assignments WHERE org_id = ?1 AND shift_id = ?2 AND staff_id = ?3");
    st.bind_all(org_id, shift_id, staff_id);
    // True when at least one assignment row exists.
    return st.step();
}

// Both ends are inclusive and only end_at is tested. Draft and cancelled shifts are the statuses
// left out.
std::vector<std::string> released_ended_between(Connection& db, const std::string& org_id,
                                                const std::string& from, const std::string& to) {
    auto st = db.prepare(
        "SELECT id FROM shifts WHERE org_id = ?1 AND end_at >= ?2 AND end_at <= ?3 AND "
        "status IN ('published', 'in_progress', 'completed', 'missed') ORDER BY end_at, id");
    st.bind_all(org_id, from, to);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

// Shifts still marked in_progress whose end time is at or before now.
std::vector<std::string> in_progress_ended(Connection& db, const std::string& org_id,
                                           const std::string& now) {
    auto st = db.prepare(
        "SELECT id FROM shifts WHERE org_id = ?1 AND status = 'in_progress' AND end_at <= ?2");
    st.bind_all(org_id, now);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

// Each optional filter is skipped when bound as null. Flags come newest shift first, then by staff
// name ignoring case.
std::vector<FlagRow> flags(Connection& db, const std::string& org_id,
                           const std::optional<std::string>& resolution,
                           const std::optional<std::string>& staff_id) {
    auto st =
        db.prepare(std::string(kFlagColumns) +
                   "WHERE f.org_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR f.resolution = ?2) AND "
                   "(CAST(?3 AS TEXT) IS NULL OR f.staff_id = ?3) "
                   "ORDER BY s.start_at DESC, lower(COALESCE(st.full_name, '')), f.id");
    st.bind_all(org_id, resolution, staff_id);
    std::vector<FlagRow> out;
    while (st.step()) out.push_back(read_flag(st));
    return out;
}

std::optional<FlagRow> find_flag(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kFlagColumns) + "WHERE f.org_id = ?1 AND f.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_flag(st);
}

// The flag of one staff member on one shift; if several exist, the first row stepped is returned.
std::optional<FlagRow> flag_of(Connection& db, const std::string& org_id,
                               const std::string& shift_id, const std::string& staff_id) {
    auto st = db.prepare(std::string(kFlagColumns) +
                         "WHERE f.org_id = ?1 AND f.shift_id = ?2 AND f.staff_id = ?3");
    st.bind_all(org_id, shift_id, staff_id);
    if (!st.step()) return std::nullopt;
    return read_flag(st);
}

// The resolution time comes from now_iso() at the call, not from the caller. A null note clears
// any earlier note.
void resolve_flag(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& resolution, const std::string& by,
                  const std::optional<std::string>& note) {
    db.prepare(
          "UPDATE no_show_flags SET resolution = ?3, resolved_by = ?4, resolved_at = ?5, "
          "resolution_note = ?6 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, resolution, by, now_iso(), note)
        .run();
}

// Records the staff member's own explanation and stamps the response time with now_iso(). A second
// call overwrites the first answer.
void explain_flag(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& code, const std::optional<std::string>& reason) {
    db.prepare(
          "UPDATE no_show_flags SET staff_responded_at = ?3, staff_reason_code = ?4, "
          "staff_reason = ?5 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, now_iso(), code, reason)
        .run();
}

void remove_flag(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM no_show_flags WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id)
        .run();
}

// COUNT(*) always yields one row, so the result of step is not checked. The count excludes
// except_id, so passing the id of a flag on this shift asks whether it is the only one.
std::int64_t other_flags(Connection& db, const std::string& org_id, const std::string& shift_id,
                         const std::string& except_id) {
    auto st = db.prepare(
        "SELECT COUNT(*) FROM no_show_flags WHERE org_id = ?1 AND shift_id = ?2 AND id <> ?3");
    st.bind_all(org_id, shift_id, except_id);
    st.step();
    return st.integer(0);
}

// Pending flags are counted whatever their shift date; other resolutions only for shifts starting
// at or after `since`. Resolutions other than the four named are ignored, and a count with no rows
// keeps the Summary default.
Summary summary(Connection& db, const std::string& org_id, const std::string& since) {
    auto st = db.prepare(
        "SELECT f.resolution, COUNT(*) FROM no_show_flags f "
        "JOIN shifts s ON s.id = f.shift_id AND s.org_id = f.org_id "
        "WHERE f.org_id = ?1 AND (f.resolution = 'pending' OR s.start_at >= ?2) "
        "GROUP BY f.resolution");
    st.bind_all(org_id, since);
    Summary out;
    while (st.step()) {
        auto r = st.text(0);
        auto n = st.integer(1);
        if (r == "pending") out.pending = n;
        if (r == "unexcused") out.unexcused = n;
        if (r == "excused") out.excused = n;
        if (r == "worked") out.worked = n;
    }
    return out;
}

// ON CONFLICT DO NOTHING keeps the first removal: a repeat call changes neither removed_by nor
// removed_at.
void remember_removal(Connection& db, const std::string& org_id, const std::string& shift_id,
                      const std::string& staff_id, const std::optional<std::string>& by) {
    db.prepare(
          "INSERT INTO no_show_removals (org_id, shift_id, staff_id, removed_by, removed_at) "
          "VALUES (?1,?2,?3,?4,?5) ON CONFLICT DO NOTHING")
        .bind_all(org_id, shift_id, staff_id, by, now_iso())
        .run();
}

bool was_removed(Connection& db, const std::string& org_id, const std::string& shift_id,
                 const std::string& staff_id) {
    auto st = db.prepare(
        "SELECT 1 FROM no_show_removals WHERE org_id = ?1 AND shift_id = ?2 AND staff_id = ?3");
    st.bind_all(org_id, shift_id, staff_id);
    return st.step();
}

// True when any staff member has been removed from this shift.
bool shift_had_removals(Connection& db, const std::string& org_id, const std::string& shift_id) {
    auto st = db.prepare("SELECT 1 FROM no_show_removals WHERE org_id = ?1 AND shift_id = ?2");
    st.bind_all(org_id, shift_id);
    return st.step();
}

// Nullopt when no scene has been built for the organisation.
std::optional<std::string> scene_built_at(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT built_at FROM demo_scenes WHERE org_id = ?1");
    st.bind_all(org_id);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

// Delete and then insert, so the organisation holds at most one demo_scenes row afterwards. The
// two statements are not wrapped in a transaction here.
void set_scene_built(Connection& db, const std::string& org_id, const std::string& at) {
    db.prepare("DELETE FROM demo_scenes WHERE org_id = ?1").bind_all(org_id).run();
    db.prepare("INSERT INTO demo_scenes (org_id, built_at) VALUES (?1, ?2)")
        .bind_all(org_id, at)
        .run();
}

}  // namespace rotaly::store::attendance
