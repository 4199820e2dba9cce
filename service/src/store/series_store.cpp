/*
 * Reads and writes rows of shift_series and jobs through prepared statements with numbered
 * parameters. Each table has one shared column list and a reader that maps result positions to
 * fields by index, so the SELECT order and the reader must change together. Series reads and job
 * lookups by id are scoped by org_id, while finish, find_running, claim and orphaned take only a
 * job id or a time. claim takes a lease with one conditional UPDATE and learns the outcome from
 * changes(). orphaned lists running jobs whose lease lapsed or that nobody has claimed.
 */
#include "store/series_store.hpp"

#include "util/time.hpp"

namespace rotaly::store {

namespace series {

namespace {
// The trailing space lets a WHERE clause be appended directly, and the column order fixes the
// indices 0 to 18 that read uses.
constexpr const char* kColumns =
    "SELECT id, org_id, rrule, anchor_date, start_time, end_time, day_offset, min_staff, "
    "client_id, "
    "service_type_id, location_id, notes, break_minutes, publish, segments, generated_through, "
    "created_by, "
    "created_at, updated_at FROM shift_series ";

// The statement must already be stepped onto a row, and nullable columns go through opt_text or
// opt_integer so that NULL becomes nullopt.
SeriesRow read(Statement& st) {
    SeriesRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.rrule = st.text(2);
    r.anchor_date = st.text(3);
    r.start_time = st.text(4);
    r.end_time = st.text(5);
    r.day_offset = st.integer(6);
    r.min_staff = st.integer(7);
    r.client_id = st.opt_text(8);
    r.service_type_id = st.opt_text(9);
    r.location_id = st.opt_text(10);
    r.notes = st.opt_text(11);
    r.break_minutes = st.opt_integer(12);
    r.publish = st.boolean(13);
    r.segments = st.text(14);
    r.generated_through = st.opt_text(15);
    r.created_by = st.opt_text(16);
    r.created_at = st.text(17);
    r.updated_at = st.text(18);
    return r;
}
}  // namespace

// The ?1 to ?19 placeholders are filled in bind_all order, so the column list and the argument
// list must stay aligned.
void insert(Connection& db, const SeriesRow& s) {
    db.prepare(
          "INSERT INTO shift_series (id, org_id, rrule, anchor_date, start_time, end_time, "
          "day_offset, min_staff, "
          "client_id, service_type_id, location_id, notes, break_minutes, publish, segments, "
          "generated_through, "
          "created_by, created_at, updated_at) VALUES "
          "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19)")
        .bind_all(s.id, s.org_id, s.rrule, s.anchor_date, s.start_time, s.end_time, s.day_offset,
                  s.min_staff, s.client_id, s.service_type_id, s.location_id, s.notes,
                  s.break_minutes, s.publish, s.segments, s.generated_through, s.created_by,
                  s.created_at, s.updated_at)
        .run();
}

// The id is only found inside the given organisation, so an id that belongs to another
// organisation yields nullopt just like an unknown one.
std::optional<SeriesRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// org_id and id are bound as ?1 and ?2 and used only to pick the row, so id, org_id, created_by
// and created_at never change. updated_at is always the current time and never s.updated_at.
void update(Connection& db, const SeriesRow& s) {
    db.prepare(
          "UPDATE shift_series SET rrule = ?3, anchor_date = ?4, start_time = ?5, end_time = ?6, "
          "day_offset = ?7, "
          "min_staff = ?8, client_id = ?9, service_type_id = ?10, location_id = ?11, notes = ?12, "
          "break_minutes = ?13, publish = ?14, segments = ?15, generated_through = ?16, updated_at "
          "= ?17 "
          "WHERE org_id = ?1 AND id = ?2")
        .bind_all(s.org_id, s.id, s.rrule, s.anchor_date, s.start_time, s.end_time, s.day_offset,
                  s.min_staff, s.client_id, s.service_type_id, s.location_id, s.notes,
                  s.break_minutes, s.publish, s.segments, s.generated_through, now_iso())
        .run();
}

// Series with a NULL generated_through are never returned. The `<` compares text, which follows
// date order only when both sides use the same fixed-width date format. Results cover every
// organisation, ordered by org_id and then id.
std::vector<SeriesRow> needing_top_up(Connection& db, const std::string& through_date) {
    auto st = db.prepare(
        std::string(kColumns) +
        "WHERE generated_through IS NOT NULL AND generated_through < ?1 ORDER BY org_id, id");
    st.bind_all(through_date);
    std::vector<SeriesRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

}  // namespace series

namespace jobs {

namespace {
// The column order must match the order of the JobRow initialiser in read.
constexpr const char* kColumns =
    "SELECT id, org_id, kind, status, subject_id, error, created_by, created_at, finished_at FROM "
    "jobs ";
// Aggregate initialisation follows JobRow's declaration order (id, org_id, kind, status,
// subject_id, error, created_by, created_at, finished_at), so reordering the struct's fields
// silently shifts the values.
JobRow read(Statement& st) {
    return JobRow{st.text(0),     st.text(1),     st.text(2), st.text(3),    st.opt_text(4),
                  st.opt_text(5), st.opt_text(6), st.text(7), st.opt_text(8)};
}
}  // namespace

void insert(Connection& db, const JobRow& j) {
    db.prepare(
          "INSERT INTO jobs (id, org_id, kind, status, subject_id, error, created_by, created_at, "
          "finished_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(j.id, j.org_id, j.kind, j.status, j.subject_id, j.error, j.created_by,
                  j.created_at, j.finished_at)
        .run();
}

std::optional<JobRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// Matched by job id alone, without the organisation. finished_at is always set to now, and a
// nullopt error stores NULL. The lease columns are left as they were.
void finish(Connection& db, const std::string& id, const std::string& status,
            const std::optional<std::string>& error) {
    db.prepare("UPDATE jobs SET status = ?2, error = ?3, finished_at = ?4 WHERE id = ?1")
        .bind_all(id, status, error, now_iso())
        .run();
}

// Returns nullopt both for an unknown id and for a job in any status other than running.
std::optional<JobRow> find_running(Connection& db, const std::string& id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE id = ?1 AND status = 'running'");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// Example: A holds the lease until T, and B calls claim with now = T; because `lease_expires_at <=
// now` holds, B takes the lease. If B calls with now just before T, nothing changes and B gets
// false, while A can renew at any time because its owner matches.
bool claim(Connection& db, const std::string& id, const std::string& owner,
           const std::string& expires_at, const std::string& now) {
    // One conditional statement: of two instances claiming at once, the second finds the
    // first one's unexpired lease and changes nothing.
    db.prepare(
          "UPDATE jobs SET lease_owner = ?2, lease_expires_at = ?3 WHERE id = ?1 AND status = "
          "'running' AND (lease_owner IS NULL OR lease_owner = ?2 OR lease_expires_at <= ?4)")
        .bind_all(id, owner, expires_at, now)
        .run();
    // changes() counts the rows of the UPDATE just run, so it is 0 when the job is missing, is not
    // running, or is leased to someone else and that lease has not run out.
    return db.changes() > 0;
}

// now is bound as ?1 and unclaimed_before as ?2. A job that has an owner is reported only once its
// lease_expires_at is at or before now. Results are oldest first by created_at.
std::vector<std::string> orphaned(Connection& db, const std::string& now,
                                  const std::string& unclaimed_before) {
    auto st = db.prepare(
        "SELECT id FROM jobs WHERE status = 'running' AND ((lease_owner IS NULL AND created_at < "
        "?2) OR lease_expires_at <= ?1) ORDER BY created_at");
    st.bind_all(now, unclaimed_before);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

}  // namespace jobs

}  // namespace rotaly::store
