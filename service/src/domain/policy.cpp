/*
 * These are stateless checks over an organisation's shift and mobile settings: cutoff gates,
 * missed-shift and lateness timing, weekly-hour load bands, range validation of settings, and
 * geofence distance for clocking. Most checks return an optional message, where nullopt means
 * allowed or valid and a string is the refusal text for the user. Callers pass `now` in
 * explicitly, so the same inputs always give the same answer.
 */
#include "domain/policy.hpp"

#include <cmath>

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
    // A cutoff of zero switches the gate off.
    if (minutes <= 0) return std::nullopt;
    // Example: with a 60-minute cutoff, a shift starting in 60 minutes passes but one starting in
    // 59 is refused. A shift that has already started gives a negative gap and is also refused.
    if (shift_start - now >= std::chrono::minutes{minutes}) return std::nullopt;
    return std::string("This shift can no longer be ") + action + ": it starts within " +
           std::to_string(minutes) + " minutes (shift policy cutoff)";
}

bool due_for_missed(const ShiftPolicy& policy, zones::Instant shift_end, zones::Instant now) {
    // The grace window must have fully passed. Example: end 10:00 with 15 minutes of grace gives
    // false at 10:14 and continues at 10:15.
    if (shift_end + std::chrono::minutes{policy.no_show_grace_after_end_minutes} > now)
        return false;
    // Shifts that ended at or before no_show_flag_since are never reported as missed.
    if (policy.no_show_flag_since && shift_end <= *policy.no_show_flag_since) return false;
    // Only shifts that ended within the last seven days qualify.
    return shift_end >= now - std::chrono::hours{24 * 7};
}

namespace {

std::optional<std::string> out_of(const char* field, long long value, long long low,
                                  long long high) {
    // Both bounds are inclusive.
    if (value >= low && value <= high) return std::nullopt;
    return std::string(field) + " must be between " + std::to_string(low) + " and " +
           std::to_string(high);
}

}  // namespace

// Fields are checked in a fixed order, and only the first out-of-range field's message is
// returned.
std::optional<std::string> check_values(const ShiftPolicy& p) {
    if (auto e = out_of("cancel_cutoff_minutes", p.cancel_cutoff_minutes, 0, max_cutoff_minutes))
        return e;
    if (auto e = out_of("edit_cutoff_minutes", p.edit_cutoff_minutes, 0, max_cutoff_minutes))
        return e;
    if (auto e =
            out_of("reassign_cutoff_minutes", p.reassign_cutoff_minutes, 0, max_cutoff_minutes))
        return e;
    if (auto e = out_of("no_show_grace_after_end_minutes", p.no_show_grace_after_end_minutes, 0,
                        max_grace_minutes))
        return e;
    return out_of("late_threshold_minutes", p.late_threshold_minutes, 0, max_late_minutes);
}

std::optional<std::string> check_work_settings(double weekly_hours_limit,
                                               double overtime_multiplier) {
    // isfinite is needed because NaN fails every comparison, so the range tests alone would let it
    // through.
    if (!std::isfinite(weekly_hours_limit) || weekly_hours_limit <= 0 ||
        weekly_hours_limit > max_weekly_hours)
        return "weekly_hours_limit must be above 0 and at most 168";
    if (!std::isfinite(overtime_multiplier) || overtime_multiplier < 1 ||
        overtime_multiplier > max_overtime_multiplier)
        return "overtime_multiplier must be between 1 and 10";
    return std::nullopt;
}

bool is_late(const ShiftPolicy& policy, zones::Instant shift_start, zones::Instant shift_end,
             bool clocked_in, zones::Instant now) {
    // A staff member who is clocked in, or a shift that is already over, is never late.
    if (clocked_in || now >= shift_end) return false;
    // Example: start 09:00 with a 10-minute threshold counts as late from 09:10 onward.
    return now >= shift_start + std::chrono::minutes{policy.late_threshold_minutes};
}

WeeklyLoad weekly_load(double weekly_hours_limit, double hours_with_shift) {
    // Example with a 40-hour limit: 41 is over, 33 is approaching (above 32), and exactly 32 is
    // within.
    if (hours_with_shift > weekly_hours_limit) return WeeklyLoad::over;
    if (hours_with_shift > 0.8 * weekly_hours_limit) return WeeklyLoad::approaching;
    return WeeklyLoad::within;
}

std::optional<std::string> check_values(const MobileSettings& m) {
    return out_of("geofence_radius_meters", m.geofence_radius_meters, min_geofence_radius,
                  max_geofence_radius);
}

// Each section is gated only by its own switch; other settings are not consulted.
std::optional<std::string> check_section(const MobileSettings& m, MobileSection section) {
    switch (section) {
        case MobileSection::clock:
            if (!m.clock_enabled) return "Clocking in the mobile app is switched off";
            break;
        case MobileSection::availability:
            if (!m.availability_enabled) return "Availability in the mobile app is switched off";
            break;
        case MobileSection::time_off:
            if (!m.time_off_enabled)
                return "Time-off requests from the mobile app are switched off";
            break;
    }
    return std::nullopt;
}

std::optional<std::string> check_point(double latitude, double longitude) {
    if (!std::isfinite(latitude) || latitude < -90 || latitude > 90)
        return "latitude must be between -90 and 90";
    if (!std::isfinite(longitude) || longitude < -180 || longitude > 180)
        return "longitude must be between -180 and 180";
    return std::nullopt;
}

double distance_metres(GeoPoint a, GeoPoint b) {
    // This is the mean Earth radius in metres, used by the haversine formula below.
    constexpr double radius = 6371008.8;
    constexpr double rad = 3.14159265358979323846 / 180.0;
    double dlat = (b.latitude - a.latitude) * rad;
    double dlon = (b.longitude - a.longitude) * rad;
    double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
               std::cos(a.latitude * rad) * std::cos(b.latitude * rad) * std::sin(dlon / 2) *
                   std::sin(dlon / 2);
    // The min keeps rounding error from pushing sqrt(h) above 1, which would put asin outside its
    // domain.
    return 2 * radius * std::asin(std::min(1.0, std::sqrt(h)));
}

bool is_fenced(const MobileSettings& mobile, const std::optional<GeoPoint>& centre) {
    // A fence applies only when it is switched on and a centre point is known; otherwise clocking
    // is unrestricted.
    return mobile.geofence_enabled && centre.has_value();
}

std::optional<std::string> check_geofence(const MobileSettings& mobile,
                                          const std::optional<GeoPoint>& centre, GeoPoint phone) {
    if (!is_fenced(mobile, centre)) return std::nullopt;
    double d = distance_metres(*centre, phone);
    // The radius is inclusive. The message rounds the distance to whole metres, so 152.6 m shows
    // as 153.
    if (d <= mobile.geofence_radius_meters) return std::nullopt;
    return "You are " + std::to_string(static_cast<long long>(std::lround(d))) +
           " m from the shift's location. Move within " +
           std::to_string(mobile.geofence_radius_meters) + " m to clock in or out.";
}

}  // namespace rotaly::policy
