#pragma once
// SQL of staff requests: shift swaps, open-shift claims and time off. Every query is scoped
// by organisation. Status changes are conditional on the state they leave (`from`), so a
// decision that lost a race changes nothing and says so.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::requests {

// The shift a swap or claim is about, as the request lists show it.
struct ShiftFacts {
    std::string shift_id;
    std::string start_at;
    std::string end_at;
    std::string shift_status;
    std::optional<std::string> location_zone;
    std::optional<std::string> location_name;
    std::optional<std::string> service_type_name;
    std::optional<std::string> service_type_color;
};

struct SwapRow {
    std::string id;
    std::string requester_staff_id;
    std::string requester_name;
    std::optional<std::string> target_staff_id;
    std::optional<std::string> target_name;
    std::optional<std::string> note;
    std::string status;
    std::string created_at;
    ShiftFacts shift;
};

struct ClaimRow {
    std::string id;
    std::string staff_id;
    std::string staff_name;
    std::optional<std::string> note;
    std::string status;
    std::string created_at;
    ShiftFacts shift;
};

struct TimeOffRow {
    std::string id;
    std::string staff_id;
    std::string staff_name;
    std::string start_date;
    std::string end_date;
    std::string kind;
    std::optional<std::string> reason;
    std::string status;
    std::optional<std::string> manager_note;
    std::string created_at;
};

// A shift a person holds, as a time-off answer lists it.
struct HeldShift {
    std::string id;
    std::string start_at;
    std::string end_at;
    std::string status;
    std::optional<std::string> location_zone;
    std::optional<std::string> location_name;
    std::optional<std::string> service_type_name;
};

// Filters of the lists; empty members filter nothing. Lists are newest first.
struct ListFilter {
    std::optional<std::string> status;
    std::optional<std::string> staff_id;  // requester / claimant / person off
};

namespace swaps {
void insert(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& shift_id, const std::string& requester_staff_id,
            const std::optional<std::string>& target_staff_id,
            const std::optional<std::string>& note, const std::string& created_at);
std::optional<SwapRow> find(Connection& db, const std::string& org_id, const std::string& id);
std::vector<SwapRow> list(Connection& db, const std::string& org_id, const ListFilter& filter);
// Pending offers a colleague may answer: named to them, or to nobody and not their own.
std::vector<SwapRow> offers_to(Connection& db, const std::string& org_id,
                               const std::string& staff_id, const std::string& now);
// Moves the request from one of `from` to `to`; false when it was in none of them.
bool move(Connection& db, const std::string& org_id, const std::string& id,
          const std::vector<std::string>& from, const std::string& to,
          const std::optional<std::string>& decided_by, const std::string& at);
// The colleague answering: sets the target (for an offer to nobody) and the state.
bool answer(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& staff_id, const std::string& to, const std::string& at);
// True when the person has an open offer of this shift.
bool open_for(Connection& db, const std::string& org_id, const std::string& shift_id,
              const std::string& requester_staff_id);
}  // namespace swaps

namespace claims {
void insert(Connection& db, const std::string& org_id, const std::string& id,
            const std::string& shift_id, const std::string& staff_id,
            const std::optional<std::string>& note, const std::string& created_at);
std::optional<ClaimRow> find(Connection& db, const std::string& org_id, const std::string& id);
std::vector<ClaimRow> list(Connection& db, const std::string& org_id, const ListFilter& filter);
std::vector<ClaimRow> pending_of_shift(Connection& db, const std::string& org_id,
                                       const std::string& shift_id);
bool move(Connection& db, const std::string& org_id, const std::string& id, const std::string& from,
          const std::string& to, const std::optional<std::string>& decided_by,
          const std::string& at);
bool pending_exists(Connection& db, const std::string& org_id, const std::string& shift_id,
                    const std::string& staff_id);
// Pending claims of every organisation on shifts that started at or before `now`:
// (org_id, claim id).
std::vector<std::pair<std::string, std::string>> pending_on_started(Connection& db,
                                                                    const std::string& now);
// The person's pending claims on shifts overlapping [from, to).
std::vector<ClaimRow> pending_of_staff_between(Connection& db, const std::string& org_id,
                                               const std::string& staff_id, const std::string& from,
                                               const std::string& to);
}  // namespace claims

namespace time_off {
void insert(Connection& db, const std::string& org_id, const TimeOffRow& row);
std::optional<TimeOffRow> find(Connection& db, const std::string& org_id, const std::string& id);
std::vector<TimeOffRow> list(Connection& db, const std::string& org_id, const ListFilter& filter);
// True when the person has a pending or approved request touching [from_day, to_day].
bool overlaps_open(Connection& db, const std::string& org_id, const std::string& staff_id,
                   const std::string& from_day, const std::string& to_day);
bool move(Connection& db, const std::string& org_id, const std::string& id, const std::string& from,
          const std::string& to, const std::optional<std::string>& manager_note,
          const std::optional<std::string>& decided_by, const std::string& at);
}  // namespace time_off

// Non-cancelled shifts the person holds overlapping [from, to), in time order.
std::vector<HeldShift> held_between(Connection& db, const std::string& org_id,
                                    const std::string& staff_id, const std::string& from,
                                    const std::string& to);

// Published shifts open for pickup with nobody assigned, starting in [from, to).
std::vector<ShiftFacts> open_shifts(Connection& db, const std::string& org_id,
                                    const std::string& from, const std::string& to);

// When a request was made, and answered and decided where it was (the demo's history, told
// as it happened): a time the request never had stays empty whatever is passed.
enum class Kind { swap, claim, time_off };
void set_times(Connection& db, const std::string& org_id, Kind kind, const std::string& id,
               const std::string& created_at, const std::string& responded_at,
               const std::string& decided_at);

}  // namespace rotaly::store::requests
