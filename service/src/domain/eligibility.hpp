#pragma once
// Who may work one shift, and why not. Recommendations, the assignment answer, claim flags
// and open-shift visibility all read this one judgement, so they never disagree.
//
// Reasons, each with a text a manager can act on:
//   time_off            approved time off on a day the shift touches (organisation's zone)
//   overlap             another non-cancelled shift the person holds overlaps (never itself)
//   outside_availability  the person's weekly windows do not cover the shift (shift's zone)
//   missing_skills      a skill the shift's service type requires is not held
//   over_weekly_hours   the shift would take the person past the weekly hours limit

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "store/shift_store.hpp"
#include "util/result.hpp"

namespace rotaly::eligibility {

struct Reason {
    std::string code;
    std::string text;
};

struct Entry {
    std::string staff_id;
    std::string full_name;
    std::vector<Reason> reasons;
    bool eligible() const { return reasons.empty(); }
    bool has(const std::string& code) const;

    // The facts behind the reasons, which recommendations score.
    bool assigned = false;  // already on this shift
    int required_skill_count = 0;
    int matching_skill_count = 0;
    std::vector<std::string> missing_skills;
    bool has_pay_rate = false;
    std::string availability_status;  // "available", "unavailable", "not_set"
    bool has_conflict = false;
    bool on_time_off = false;
    double hours_this_week = 0;
    int score = 0;
    bool would_exceed_weekly_limit = false;
    bool approaching_overtime = false;
};

// A window the shift is being moved to (both ends, or neither).
struct Window {
    zones::Instant start;
    zones::Instant end;
};

// Judges shifts for chosen people, reading what does not depend on the shift (skills, pay
// rates, availability, approved time off, the weekly limit, each week's bookings) once: lists
// judging many shifts share one Batch. Those facts are also kept between requests while the
// organisation's schedule version holds (domain/eligibility_facts.hpp).
class Batch {
  public:
    Batch(store::Connection& db, std::string org_id);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // One entry per person, in the order given.
    std::vector<Entry> judge(const store::ShiftRow& shift,
                             const std::vector<store::StaffBrief>& people,
                             const std::optional<Window>& moved = std::nullopt);

    // The organisation's active staff, by name, as this batch judges them.
    const std::vector<store::StaffBrief>& active_staff() const;

    // How many non-cancelled shifts the person holds overlapping [from, to), read from the
    // kept weeks of bookings.
    int held_overlapping(const std::string& staff_id, zones::Instant from, zones::Instant to);

    // The two advisory judgements alone (a claim's flags), exactly as judge() makes them,
    // without the reads judge() needs for overlaps, skills and time off. `zone_name` is the
    // shift's location zone, empty for none.
    struct Advisory {
        bool outside_availability = false;
        bool would_exceed_weekly_limit = false;
    };
    Advisory advisory(const std::string& shift_id, zones::Instant start, zones::Instant end,
                      const std::optional<std::string>& zone_name, const std::string& staff_id);

  private:
    struct Facts;
    // Hours the person is booked in the organisation's week around `start`, this shift aside.
    double week_hours(zones::Instant start, const std::string& shift_id,
                      const std::string& staff_id);
    store::Connection& db_;
    std::string org_id_;
    std::unique_ptr<Facts> f_;
};

// Who may see an open shift and claim it: every required skill, no overlapping shift and no
// approved time off on its days. Availability and the weekly limit only warn.
bool may_pick_up(const Entry& e);

// One entry per active staff member of the caller's organisation, by name.
Result<std::vector<Entry>> for_shift(store::Connection& db, const std::string& org_id,
                                     const std::string& shift_id,
                                     const std::optional<Window>& moved = std::nullopt);

// The entry of one person (active or not), or not_found for an unknown shift or person.
Result<Entry> of_person(store::Connection& db, const std::string& org_id,
                        const std::string& shift_id, const std::string& staff_id);

}  // namespace rotaly::eligibility
