#pragma once
// The rules of one-off shifts and of acting on series occurrences with a scope:
// creating, editing, cancelling and deleting, publishing, staffing, approvals, pickup and
// manual no-show flags. Every function works inside the caller's organisation and checks
// the permission key and policy gate the action needs.

#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "domain/policy.hpp"
#include "domain/segments.hpp"
#include "domain/timezone_math.hpp"
#include "store/shift_store.hpp"
#include "util/result.hpp"

namespace rotaly::shifts {

enum class Scope { this_only, this_and_future, all_in_series };
// nullopt for text that names no scope.
std::optional<Scope> parse_scope(const std::string& text);

struct ShiftFields {
    zones::Instant start;
    zones::Instant end;
    std::optional<std::string> client_id;
    std::optional<std::string> service_type_id;
    std::optional<std::string> location_id;
    std::optional<std::string> notes;
    std::optional<std::int64_t> break_minutes;
    // Absent: leave any split as it is (an edit) or none (a create); empty: remove it.
    std::optional<std::vector<segments::Span>> segments;
};

struct NewShift {
    ShiftFields fields;
    bool publish = false;
    bool open_for_pickup = false;
};

// The zone of a shift at `location_id` (empty for none) in the organisation.
const date::time_zone* zone_for(store::Connection& db, const std::string& org_id,
                                const std::optional<std::string>& location_id);
policy::ShiftPolicy load_policy(store::Connection& db, const std::string& org_id);

// Refuses windows whose end is not after the start or that run longer than a day, and
// references to records outside the organisation.
Status check_fields(store::Connection& db, const std::string& org_id, const ShiftFields& f);

Result<store::ShiftRow> create(store::Connection& db, const Member& who, const NewShift& input);
Status update(store::Connection& db, const Member& who, const std::string& id,
              const ShiftFields& change, Scope scope);
Status remove(store::Connection& db, const Member& who, const std::string& id, Scope scope,
              const std::optional<std::string>& reason, bool delete_permanently);
Status publish(store::Connection& db, const Member& who, const std::string& id, Scope scope);
// Answers the names of required skills the person lacks (the assignment is made anyway).
Result<std::vector<std::string>> assign(store::Connection& db, const Member& who,
                                        const std::string& id, const std::string& staff_id,
                                        Scope scope);
Status unassign(store::Connection& db, const Member& who, const std::string& id,
                const std::string& staff_id, Scope scope);
Status approve(store::Connection& db, const Member& who, const std::vector<std::string>& ids,
               const std::string& approval_type, bool approved);
Result<store::ShiftRow> set_open_for_pickup(store::Connection& db, const Member& who,
                                            const std::string& id, bool open);
Status mark_no_show(store::Connection& db, const Member& who, const std::string& id,
                    const std::string& staff_id, const std::optional<std::string>& note);

// Names of the skills the shift's work requires (its service type and its segments' types).
std::vector<std::pair<std::string, std::string>> required_skills_of(store::Connection& db,
                                                                    const store::ShiftRow& shift);

// The shift as a person reads it in a message: "Mon 2 Jun 2025, 09:00".
std::string describe(store::Connection& db, const store::ShiftRow& shift);

}  // namespace rotaly::shifts
