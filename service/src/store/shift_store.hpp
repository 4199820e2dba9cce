#pragma once
// SQL of shifts, their assignments, segments, approvals and the records the shift rules
// read around them (staff names, clock events, claims, time off). Every query is scoped by
// organisation; instants are the shared UTC text form, which sorts as time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct ShiftRow {
    std::string id;
    std::string org_id;
    std::optional<std::string> series_id;
    std::optional<std::string> occurrence_date;
    std::string start_at;
    std::string end_at;
    std::string status = "draft";
    std::optional<std::string> client_id;
    std::optional<std::string> service_type_id;
    std::optional<std::string> location_id;
    std::optional<std::string> notes;
    std::optional<std::int64_t> break_minutes;
    bool open_for_pickup = false;
    std::optional<std::string> cancellation_reason;
    bool payroll_approved = false;
    bool billing_approved = false;
    std::string created_at;
    std::string updated_at;
};

struct SegmentRow {
    std::string id;
    std::string shift_id;
    std::string service_type_id;
    std::string start_at;
    std::string end_at;
};

struct AssignmentRow {
    std::string id;
    std::string shift_id;
    std::string staff_id;
    std::optional<std::string> staff_name;
};

struct DetailRow {
    ShiftRow shift;
    std::optional<std::string> actual_start_at;
    std::optional<std::string> actual_end_at;
    std::optional<std::string> location_name;
    std::optional<std::string> client_name;
    std::optional<std::string> service_type_name;
    std::optional<std::string> staff_names;
};

struct ClockEventRow {
    std::string id;
    std::string staff_id;
    std::string staff_name;
    std::string event_type;
    std::string occurred_at;
    bool is_adjusted = false;
    std::optional<std::string> original_occurred_at;
    std::optional<std::string> adjusted_by_name;
};

struct StaffBrief {
    std::string id;
    std::string full_name;
    bool active = true;
};

// Longest shift the service accepts; lets range queries use the start index.
constexpr int kMaxShiftHours = 24;

namespace shifts {
void insert(Connection& db, const ShiftRow& s);
std::optional<ShiftRow> find(Connection& db, const std::string& org_id, const std::string& id);
// Shifts overlapping [from, to).
std::vector<ShiftRow> overlapping(Connection& db, const std::string& org_id,
                                  const std::string& from, const std::string& to);
std::vector<ShiftRow> overlapping_for_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id, const std::string& from,
                                            const std::string& to);
std::vector<ShiftRow> overlapping_for_client(Connection& db, const std::string& org_id,
                                             const std::string& client_id, const std::string& from,
                                             const std::string& to);
// Shifts whose start lies in [from, to).
std::vector<ShiftRow> starting_between(Connection& db, const std::string& org_id,
                                       const std::string& from, const std::string& to);
std::vector<ShiftRow> of_series(Connection& db, const std::string& org_id,
                                const std::string& series_id);
std::vector<ShiftRow> by_ids(Connection& db, const std::string& org_id,
                             const std::vector<std::string>& ids);
// Row by row, for answers streamed while they are read: the visitor answers false to stop.
// The row it gets is reused for the next one.
void each_overlapping(Connection& db, const std::string& org_id, const std::string& from,
                      const std::string& to, const std::function<bool(const ShiftRow&)>& visit);
void each_detail(Connection& db, const std::string& org_id, const std::string& from,
                 const std::string& to, const std::function<bool(const DetailRow&)>& visit);
std::vector<DetailRow> details(Connection& db, const std::string& org_id, const std::string& from,
                               const std::string& to);
// Writes the editable fields, status and flags of the row.
void update(Connection& db, const ShiftRow& s);
void remove(Connection& db, const std::string& org_id, const std::string& id);
bool has_clock_events(Connection& db, const std::string& org_id, const std::string& id);
void set_approval(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& type, bool approved, const std::string& user_id);
bool any(Connection& db, const std::string& org_id);
// Published shifts of the organisation whose end lies in [from, to].
std::vector<ShiftRow> published_ended_between(Connection& db, const std::string& org_id,
                                              const std::string& from, const std::string& to);
}  // namespace shifts

namespace assignments {
std::vector<AssignmentRow> of_shift(Connection& db, const std::string& org_id,
                                    const std::string& shift_id);
std::vector<AssignmentRow> in_range(Connection& db, const std::string& org_id,
                                    const std::string& from, const std::string& to);
// False when the person already holds the shift.
bool add(Connection& db, const std::string& org_id, const std::string& shift_id,
         const std::string& staff_id);
bool remove(Connection& db, const std::string& org_id, const std::string& shift_id,
            const std::string& staff_id);
// Non-cancelled shifts of the person overlapping [from, to), other than `except_shift`.
bool has_overlap(Connection& db, const std::string& org_id, const std::string& staff_id,
                 const std::string& from, const std::string& to, const std::string& except_shift);
}  // namespace assignments

namespace segments {
std::vector<SegmentRow> of_shift(Connection& db, const std::string& org_id,
                                 const std::string& shift_id);
std::vector<SegmentRow> in_range(Connection& db, const std::string& org_id, const std::string& from,
                                 const std::string& to);
void replace(Connection& db, const std::string& org_id, const std::string& shift_id,
             const std::vector<SegmentRow>& rows);
}  // namespace segments

namespace shift_people {
std::optional<StaffBrief> staff(Connection& db, const std::string& org_id,
                                const std::string& staff_id);
std::vector<StaffBrief> active_staff(Connection& db, const std::string& org_id);
std::vector<std::string> skill_ids_of_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id);
// (id, name) of the skills a service type requires.
std::vector<std::pair<std::string, std::string>> required_skills(
    Connection& db, const std::string& org_id, const std::string& service_type_id);
bool location_exists(Connection& db, const std::string& org_id, const std::string& id);
bool client_exists(Connection& db, const std::string& org_id, const std::string& id);
bool service_type_exists(Connection& db, const std::string& org_id, const std::string& id);
// The location's zone name, empty when none.
std::string location_zone(Connection& db, const std::string& org_id,
                          const std::string& location_id);
std::string org_zone(Connection& db, const std::string& org_id);
// True when the person has approved time off covering the local date.
bool on_time_off(Connection& db, const std::string& org_id, const std::string& staff_id,
                 const std::string& day);
}  // namespace shift_people

namespace shift_clock {
std::vector<ClockEventRow> of_shift(Connection& db, const std::string& org_id,
                                    const std::string& shift_id);
// Staff of the shift with any clock event on it.
std::vector<std::string> staff_with_activity(Connection& db, const std::string& org_id,
                                             const std::string& shift_id);
void insert(Connection& db, const std::string& org_id, const std::string& shift_id,
            const std::string& staff_id, const std::string& event_type,
            const std::string& occurred_at, const std::string& source);
}  // namespace shift_clock

struct PolicyRow {
    std::int64_t cancel_cutoff_minutes = 0;
    std::int64_t edit_cutoff_minutes = 0;
    std::int64_t reassign_cutoff_minutes = 0;
    bool open_shift_auto_approve = false;
    bool no_show_auto_flag = true;
    std::int64_t no_show_grace_after_end_minutes = 15;
    std::int64_t late_threshold_minutes = 10;
    double weekly_hours_limit = 40;
    std::optional<std::string> no_show_flag_since;  // none: on since the organisation began
};

namespace shift_policy {
PolicyRow of_org(Connection& db, const std::string& org_id);
// Organisations that flag missed shifts automatically.
std::vector<std::pair<std::string, PolicyRow>> auto_flagging(Connection& db);
// Every organisation's policy.
std::vector<std::pair<std::string, PolicyRow>> all_orgs(Connection& db);
}  // namespace shift_policy

namespace no_shows {
// False when the person is already flagged on the shift.
bool flag(Connection& db, const std::string& org_id, const std::string& shift_id,
          const std::string& staff_id, const std::string& source,
          const std::optional<std::string>& note, const std::optional<std::string>& by);
}  // namespace no_shows

}  // namespace rotaly::store
