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
    // When automatic missed flagging was last switched on; none: on from the start.
    std::optional<zones::Instant> no_show_flag_since;
};

// The largest cutoff the service stores: a week.
inline constexpr int max_cutoff_minutes = 7 * 24 * 60;
inline constexpr int max_grace_minutes = 1440;
inline constexpr int max_late_minutes = 240;
inline constexpr double max_weekly_hours = 168;
inline constexpr double max_overtime_multiplier = 10;
inline constexpr int min_geofence_radius = 20;
inline constexpr int max_geofence_radius = 5000;

// The refusal for values outside their ranges, naming the field; nullopt when all fit.
std::optional<std::string> check_values(const ShiftPolicy& policy);
std::optional<std::string> check_work_settings(double weekly_hours_limit,
                                               double overtime_multiplier);

enum class Gate { cancel, edit, reassign };

// nullopt when the action may go ahead, else the refusal. A gate of 0
// minutes is off. Inside the window means: the shift starts within that many
// minutes from now (a shift that has already started is inside it too).
std::optional<std::string> check_cutoff(const ShiftPolicy& policy, Gate gate,
                                        zones::Instant shift_start, zones::Instant now);

// Missed-shift marking: the shift ended at least the grace period ago, but
// not more than 7 days ago, and not before automatic flagging was switched on (so
// switching the rule on never flags history).
bool due_for_missed(const ShiftPolicy& policy, zones::Instant shift_end, zones::Instant now);

// Late: the shift has started at least the late threshold ago, has not ended, and the
// person has not clocked in. A live state: nothing is stored, a clock-in clears it.
bool is_late(const ShiftPolicy& policy, zones::Instant shift_start, zones::Instant shift_end,
             bool clocked_in, zones::Instant now);

// The weekly limit against a person's scheduled hours: over it, past 80 % of it, or within.
enum class WeeklyLoad { within, approaching, over };
WeeklyLoad weekly_load(double weekly_hours_limit, double hours_with_shift);

// Mobile app sections and geofenced clocking.
struct MobileSettings {
    bool clock_enabled = true;
    bool availability_enabled = true;
    bool time_off_enabled = true;
    bool geofence_enabled = false;
    int geofence_radius_meters = 150;
};
std::optional<std::string> check_values(const MobileSettings& mobile);

enum class MobileSection { clock, availability, time_off };
// nullopt when the section is on, else the refusal a phone request gets.
std::optional<std::string> check_section(const MobileSettings& mobile, MobileSection section);

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};
// The refusal for a centre off the globe; nullopt for a usable one.
std::optional<std::string> check_point(double latitude, double longitude);
// Great-circle distance in metres (mean Earth radius 6,371,008.8 m).
double distance_metres(GeoPoint a, GeoPoint b);
// Whether clocking on a shift at a location with this centre is fenced at all: geofencing
// on and the location has a centre. Shifts without a location are never fenced.
bool is_fenced(const MobileSettings& mobile, const std::optional<GeoPoint>& centre);
// nullopt when a clock-in or clock-out at `phone` may go ahead; otherwise the refusal,
// saying how far away the phone is and how close it must get.
std::optional<std::string> check_geofence(const MobileSettings& mobile,
                                          const std::optional<GeoPoint>& centre, GeoPoint phone);

}  // namespace rotaly::policy
