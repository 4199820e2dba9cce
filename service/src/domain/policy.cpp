#include "domain/policy.hpp"

namespace rotaly::policy {

std::optional<std::string> check_cutoff(const ShiftPolicy& policy, Gate gate,
                                        zones::Instant shift_start, zones::Instant now) {
    int minutes = 0;
    const char* action = "";
    switch (gate) {
        case Gate::cancel:
            minutes = policy.cancel_cutoff_minutes;
            action = "cancelled or deleted";
            break;
        case Gate::edit:
            minutes = policy.edit_cutoff_minutes;
            action = "edited";
            break;
        case Gate::reassign:
            minutes = policy.reassign_cutoff_minutes;
            action = "restaffed";
            break;
    }
    if (minutes <= 0) return std::nullopt;
    if (shift_start - now >= std::chrono::minutes{minutes}) return std::nullopt;
    return std::string("This shift can no longer be ") + action + ": it starts within " +
           std::to_string(minutes) + " minutes (shift policy cutoff)";
}

bool due_for_missed(const ShiftPolicy& policy, zones::Instant shift_end, zones::Instant now) {
    if (shift_end + std::chrono::minutes{policy.no_show_grace_after_end_minutes} > now)
        return false;
    return shift_end >= now - std::chrono::hours{24 * 7};
}

}  // namespace rotaly::policy
