#pragma once
// The rules of staff and client records: creating and editing them, per-person pay rates,
// weekly availability and the clashes it reveals, deactivation, and the summaries the
// entity peek reads. Every function works inside the caller's organisation; writes run in
// one transaction each.

#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/availability_store.hpp"
#include "store/people_store.hpp"
#include "store/reference_store.hpp"
#include "util/result.hpp"

namespace rotaly::people {

// Limits of the text fields, in characters.
inline constexpr std::size_t max_name = 200;
inline constexpr std::size_t max_phone = 40;
inline constexpr std::size_t max_employment_type = 60;
inline constexpr std::size_t max_address = 500;
inline constexpr std::size_t max_notes = 4000;
inline constexpr double max_rate = 10000;
// How far ahead the clash list looks.
inline constexpr int clash_days = 28;

struct StaffInput {
    std::string full_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> employment_type;
    std::optional<std::vector<std::string>> skill_ids;  // absent: keep (update) / none (create)
    std::optional<bool> active;                         // absent: keep
};

Result<store::StaffRow> create_staff(store::Connection& db, const Member& who,
                                     const StaffInput& in);
// Replaces the record: absent e-mail, phone or type are cleared.
Result<store::StaffRow> update_staff(store::Connection& db, const Member& who,
                                     const std::string& id, const StaffInput& in);

struct ClientInput {
    std::string full_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::string> notes;
    bool active = true;
};
Result<store::ClientRow> create_client(store::Connection& db, const Member& who,
                                       const ClientInput& in);
Result<store::ClientRow> update_client(store::Connection& db, const Member& who,
                                       const std::string& id, const ClientInput& in);

// A shift as the profile, peek, clash and deactivation lists show it.
struct ShiftLine {
    store::people::ShiftBrief shift;
    std::string timezone;        // the shift's zone: its location's, else the organisation's
    std::string reason;          // clashes only: "outside_availability" or "time_off"
    bool within_cutoff = false;  // deactivation: inside the reassign cutoff, kept
};

struct StaffSummary {
    store::StaffRow staff;
    bool is_clocked_in = false;
    std::optional<ShiftLine> next_shift;
    std::int64_t upcoming_count = 0;
};
Result<StaffSummary> staff_summary(store::Connection& db, const std::string& org_id,
                                   const std::string& id);

struct ClientSummary {
    store::ClientRow client;
    std::optional<ShiftLine> next_shift;
    std::int64_t upcoming_count = 0;
};
Result<ClientSummary> client_summary(store::Connection& db, const std::string& org_id,
                                     const std::string& id);

// The person's draft or published shifts starting within the next `clash_days` days that lie
// outside their availability (as recommendations read it, in the shift's zone) or on
// approved time off.
Result<std::vector<ShiftLine>> clashes(store::Connection& db, const std::string& org_id,
                                       const std::string& staff_id);

struct WindowInput {
    std::int64_t day_of_week = 0;
    std::string start_time;  // HH:MM or HH:MM:SS
    std::string end_time;
};
// Windows as stored (HH:MM:SS), or the refusal of the first bad one.
Result<std::vector<store::availability::WindowRow>> check_windows(
    const std::vector<WindowInput>& in);
// Replaces the person's windows and answers the clashes they leave.
Result<std::vector<ShiftLine>> set_availability(store::Connection& db, const Member& who,
                                                const std::string& staff_id,
                                                const std::vector<WindowInput>& windows);

struct PayRateLine {
    store::people::PayRateListRow row;
    bool in_force = false;  // the rate costed for work today
};
Result<std::vector<PayRateLine>> pay_rates(store::Connection& db, const std::string& org_id,
                                           const std::string& staff_id);
Status add_pay_rate(store::Connection& db, const Member& who, const std::string& staff_id,
                    const std::string& skill_id, double rate, const std::string& effective_date);
struct RateRemoval {
    store::people::PayRateListRow rate;
    std::string summary;  // the sentence saying what it does (or would do)
};
// Removes one rate; with `dry_run` the same checks run and nothing changes.
Result<RateRemoval> delete_pay_rate(store::Connection& db, const Member& who, const std::string& id,
                                    bool dry_run);

struct Deactivation {
    bool dry_run = false;
    std::vector<ShiftLine> future_shifts;  // not started, by start
    std::vector<ShiftLine> unassigned;
    std::vector<ShiftLine> kept;
    std::int64_t claims_cancelled = 0;
    std::string summary;
};
// Marks the person inactive, cancels their pending claims and ends their mobile sessions
// here; with `unassign_future` also takes them off their future shifts outside the reassign
// cutoff. Started shifts are never touched. With `dry_run` nothing changes.
Result<Deactivation> deactivate(store::Connection& db, const Member& who, const std::string& id,
                                bool dry_run, bool unassign_future);

// Shared checks.
std::size_t characters(const std::string& text);
Result<std::string> checked_name(const std::string& text);
Result<std::optional<std::string>> checked_text(const std::optional<std::string>& text,
                                                const char* field, std::size_t limit);
Result<std::optional<std::string>> checked_email(const std::optional<std::string>& text);

}  // namespace rotaly::people
