#pragma once
// SQL behind attendance: punches (clock events), presence, late and missed people, no-show
// flags and their removals. Every query is scoped by organisation.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::attendance {

struct PunchRow {
    std::string id;
    std::string org_id;
    std::optional<std::string> shift_id;
    std::string staff_id;
    std::string staff_name;
    std::string event_type;
    std::string occurred_at;
    std::optional<std::string> original_occurred_at;
    bool is_adjusted = false;
    std::optional<std::string> adjusted_by;
    std::optional<std::string> adjusted_by_name;
    std::string source = "manual";
    std::optional<std::string> device_id;
    std::optional<std::string> device_event_id;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> entered_by;
    std::string created_at;
};

std::optional<PunchRow> find(Connection& db, const std::string& org_id, const std::string& id);
std::optional<PunchRow> find_by_device_event(Connection& db, const std::string& org_id,
                                             const std::string& device_event_id);
// The person's punches at or after `from`, in the order they happened.
std::vector<PunchRow> of_staff_from(Connection& db, const std::string& org_id,
                                    const std::string& staff_id, const std::string& from);
// The type of the person's last punch before `before`, if any.
std::optional<std::string> type_before(Connection& db, const std::string& org_id,
                                       const std::string& staff_id, const std::string& before);
// Every punch on the shift, in the order they happened.
std::vector<PunchRow> of_shift(Connection& db, const std::string& org_id,
                               const std::string& shift_id);
void insert(Connection& db, const PunchRow& p);
void set_time(Connection& db, const std::string& org_id, const std::string& id,
              const std::string& occurred_at, const std::string& original_occurred_at,
              const std::string& adjusted_by);
void remove(Connection& db, const std::string& org_id, const std::string& id);

struct PresenceRow {
    std::string staff_id;
    std::string full_name;
    std::optional<std::string> employment_type;
    std::optional<std::string> latest_type;
    std::optional<std::string> clocked_in_at;
    std::optional<std::string> shift_id;
    std::optional<std::string> device_id;
    std::optional<std::string> location_name;
    std::optional<std::string> client_id;
    std::optional<std::string> client_name;
};
// One row per active staff member, by name.
std::vector<PresenceRow> presence(Connection& db, const std::string& org_id,
                                  const std::string& now);

struct LateRow {
    std::string shift_id;
    std::string staff_id;
    std::string staff_name;
    std::string start_at;
    std::string end_at;
    std::optional<std::string> location_name;
    std::optional<std::string> client_name;
};
// Assigned people of published or in-progress shifts that started at or before
// `started_by` and end after `now`, with no clock-in on the shift.
std::vector<LateRow> late(Connection& db, const std::string& org_id, const std::string& now,
                          const std::string& started_by,
                          const std::optional<std::string>& staff_id);

struct ShiftBrief {
    std::string id;
    std::string start_at;
    std::string end_at;
    std::string status;
    std::string timezone;
    std::optional<std::string> location_id;
    std::optional<std::string> location_name;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> client_name;
    std::optional<std::string> service_type_name;
};
std::optional<ShiftBrief> shift_brief(Connection& db, const std::string& org_id,
                                      const std::string& shift_id);
// Released (not draft, not cancelled) shifts of the person overlapping [from, to), by start.
std::vector<ShiftBrief> shifts_of_staff(Connection& db, const std::string& org_id,
                                        const std::string& staff_id, const std::string& from,
                                        const std::string& to);
bool is_assigned(Connection& db, const std::string& org_id, const std::string& shift_id,
                 const std::string& staff_id);
// Released shifts that ended in [from, to], for the missed-shift tick.
std::vector<std::string> released_ended_between(Connection& db, const std::string& org_id,
                                                const std::string& from, const std::string& to);
// In-progress shifts that ended before `now`.
std::vector<std::string> in_progress_ended(Connection& db, const std::string& org_id,
                                           const std::string& now);

struct FlagRow {
    std::string id;
    std::string shift_id;
    std::string staff_id;
    std::string staff_name;
    std::string start_at;
    std::string end_at;
    std::string timezone;
    std::optional<std::string> client_name;
    std::optional<std::string> location_name;
    std::optional<std::string> service_type_name;
    std::string flagged_at;
    std::string source;
    std::optional<std::string> staff_responded_at;
    std::optional<std::string> staff_reason_code;
    std::optional<std::string> staff_reason;
    std::string resolution;
    std::optional<std::string> resolved_by_name;
    std::optional<std::string> resolution_note;
};
// Newest missed shift first; `resolution` none lists every flag; `staff_id` narrows to one
// person.
std::vector<FlagRow> flags(Connection& db, const std::string& org_id,
                           const std::optional<std::string>& resolution,
                           const std::optional<std::string>& staff_id);
std::optional<FlagRow> find_flag(Connection& db, const std::string& org_id, const std::string& id);
std::optional<FlagRow> flag_of(Connection& db, const std::string& org_id,
                               const std::string& shift_id, const std::string& staff_id);
void resolve_flag(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& resolution, const std::string& by,
                  const std::optional<std::string>& note);
void explain_flag(Connection& db, const std::string& org_id, const std::string& id,
                  const std::string& code, const std::optional<std::string>& reason);
void remove_flag(Connection& db, const std::string& org_id, const std::string& id);
// Flags on the shift other than the given one, whatever their outcome.
std::int64_t other_flags(Connection& db, const std::string& org_id, const std::string& shift_id,
                         const std::string& except_id);

struct Summary {
    std::int64_t pending = 0, unexcused = 0, excused = 0, worked = 0;
};
// Pending flags of any age; decided ones of shifts that started at or after `since`.
Summary summary(Connection& db, const std::string& org_id, const std::string& since);

void remember_removal(Connection& db, const std::string& org_id, const std::string& shift_id,
                      const std::string& staff_id, const std::optional<std::string>& by);
bool was_removed(Connection& db, const std::string& org_id, const std::string& shift_id,
                 const std::string& staff_id);
bool shift_had_removals(Connection& db, const std::string& org_id, const std::string& shift_id);

// The demo's live scene.
std::optional<std::string> scene_built_at(Connection& db, const std::string& org_id);
void set_scene_built(Connection& db, const std::string& org_id, const std::string& at);

}  // namespace rotaly::store::attendance
