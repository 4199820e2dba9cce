// The organisation's shift operation policy and the time gates it sets.
#pragma once

#include <optional>
#include <string>

#include "domain/timezone_math.hpp"

namespace rotaly::policy {

struct ShiftPolicy {
    int cancel_cutoff_minutes = 0;
    int edit_cutoff_minutes = 0;
    int reassign_cutoff_minutes = 0;
    bool open_shift_auto_approve = false;
    bool no_show_auto_flag = true;
    int no_show_grace_after_end_minutes = 15;
    int late_threshold_minutes = 10;
};

enum class Gate { cancel, edit, reassign };

// nullopt when the action may go ahead, else the refusal. A gate of 0
// minutes is off. Inside the window means: the shift starts within that many
// minutes from now (a shift that has already started is inside it too).
std::optional<std::string> check_cutoff(const ShiftPolicy& policy, Gate gate,
                                        zones::Instant shift_start, zones::Instant now);

// Missed-shift marking: the shift ended at least the grace period ago, but
// not more than 7 days ago (so switching the rule on never flags history).
bool due_for_missed(const ShiftPolicy& policy, zones::Instant shift_end, zones::Instant now);

}  // namespace rotaly::policy
