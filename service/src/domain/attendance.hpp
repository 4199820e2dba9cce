#pragma once
// Attendance: punches (clock events) by staff and by managers, corrections, presence, late
// people and missed-shift flags. Every change runs in one transaction of its organisation,
// and every correction writes its audit entry in that transaction.
//
// A person's punches, in the order they happened, read
//   clock_in → (break_start → break_end)* → clock_out
// over and over; the clock-out kind is "clock_out", and a clock-out during a break ends the
// break with the shift. Any punch that does not fit is refused with 409 and stores nothing.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "domain/policy.hpp"
#include "domain/timezone_math.hpp"
#include "store/attendance_store.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::attendance {

inline constexpr const char* clock_out = "clock_out";

enum class ClockState { out, in, on_break };

// The state after a punch of this type (none: never punched).
ClockState state_after(const std::optional<std::string>& event_type);
// True for clock_in, break_start, break_end and clock_out.
bool is_known_type(const std::string& event_type);
// nullopt when the punches, starting in `start` and in the order they happened, fit the
// sequence; else the refusal for the first that does not.
std::optional<std::string> check_sequence(ClockState start,
                                          const std::vector<std::string>& event_types);

// Corrections and manager punches: not in the future, and within 12 hours of the shift.
inline constexpr int correction_window_hours = 12;
// Punches from phones: at most 2 minutes ahead of the service's clock, at most 7 days back.
inline constexpr int max_ahead_seconds = 120;
inline constexpr int max_back_days = 7;
inline constexpr std::size_t max_note_chars = 2000;
inline constexpr std::size_t max_reason_chars = 1000;

bool is_reason_code(const std::string& code);
bool is_outcome(const std::string& resolution);

nlohmann::json punch_json(const store::attendance::PunchRow& p);

struct FenceRefusal {
    std::string message;
    double distance_m = 0;
    int radius_m = 0;
};
struct PunchResult {
    std::optional<store::attendance::PunchRow> punch;  // stored (or the first of a repeat)
    std::optional<FenceRefusal> fence;                 // refused by the geofence
};

struct StaffPunch {
    std::string event_type;
    std::optional<std::string> shift_id;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<zones::Instant> occurred_at;  // none: now
    std::optional<std::string> device_id;
    std::optional<std::string> device_event_id;
};
// A punch from the person's own phone (a staff session).
Result<PunchResult> staff_punch(store::Connection& db, const Member& who, const StaffPunch& in);

// A manager clocks someone in or out; no device, so it shows as "Manual". A clock-in without
// a shift attaches to the person's shift running at that time, else the next one starting
// within the hour, else none. A clock-out without a shift closes the open clock-in's shift.
Status admin_punch(store::Connection& db, const Member& who, bool clock_in,
                   const std::string& staff_id, const std::optional<std::string>& shift_id,
                   const std::optional<zones::Instant>& occurred_at);

Status adjust(store::Connection& db, const Member& who, const std::string& id,
              zones::Instant new_time);
Status remove_punch(store::Connection& db, const Member& who, const std::string& id);

// The person's punches since `from` with the corrections the trail holds, and the punches
// deleted since then as they last stood.
Result<nlohmann::json> history(store::Connection& db, const Member& who,
                               const std::string& staff_id, zones::Instant from);

nlohmann::json whos_in(store::Connection& db, const std::string& org_id);
nlohmann::json late(store::Connection& db, const std::string& org_id,
                    const std::optional<std::string>& staff_id = std::nullopt);

nlohmann::json flag_json(const store::attendance::FlagRow& f);
Result<nlohmann::json> flags(store::Connection& db, const std::string& org_id,
                             const std::optional<std::string>& resolution);
nlohmann::json summary(store::Connection& db, const std::string& org_id);
Status resolve(store::Connection& db, const Member& who, const std::string& id,
               const std::string& resolution, const std::optional<std::string>& note);
Status remove_flag(store::Connection& db, const Member& who, const std::string& id);
Status explain(store::Connection& db, const Member& who, const std::string& id,
               const std::string& code, const std::optional<std::string>& reason);

// The staff clock's view of today: the person's shifts, clock state and settings.
nlohmann::json staff_today(store::Connection& db, const Member& who);

// Moves the shift's status after its punches changed: the first clock-in makes it
// "in_progress"; ended with nobody clocked in, "completed"; without any clock-in it goes back
// to "published". Drafts and cancelled shifts are left alone. Call inside the transaction.
void settle(store::Connection& db, const std::string& org_id, const std::string& shift_id);

}  // namespace rotaly::attendance
