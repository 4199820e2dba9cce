#pragma once
// Staff requests and their decisions: shift swaps, open-shift claims and time off.
//
// A request is made by a staff session for its own record, or by an office user holding
// the kind's decision key for a person (a phone call); the same rules apply to both. Every
// decision runs in one write transaction that reads the request and its shift again, so of
// two decisions racing, the second sees the first and is refused. Every decision writes the
// audit trail and tells the staff involved in their own list (staff_notifications), which a
// person without a login finds there once a login is provisioned.

#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/db.hpp"
#include "store/requests_store.hpp"
#include "util/result.hpp"

namespace rotaly::requests {

// Longest note, reason or manager's note, in characters.
constexpr std::size_t kMaxText = 1000;

// Refuses an unknown status of a list's filter (400), answers the filter.
Result<std::optional<std::string>> status_filter(const std::optional<std::string>& status,
                                                 const std::vector<std::string>& known);

// The zone a shift's times are read in: its location's, else the organisation's.
std::string shift_zone(const store::requests::ShiftFacts& shift, const std::string& org_zone);

namespace swaps {

extern const std::vector<std::string> kStatuses;

struct NewSwap {
    std::string shift_id;
    std::optional<std::string> target_staff_id;
    std::optional<std::string> note;
};

// `staff_id` is the requester: the session's own record, or the person an office user
// acts for.
Result<store::requests::SwapRow> submit(store::Connection& db, const Member& who,
                                        const std::string& staff_id, const NewSwap& input);
// The colleague's answer. For an offer to nobody the first to accept takes it. An office
// user answering for the named colleague may leave the person out (nullopt).
Status accept(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id);
Status decline(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
               const std::string& id);
// The requester withdraws (nullopt staff: an office user withdraws for them).
Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id);
// A manager's decision. Approval moves that one occurrence from the requester to the
// colleague.
Status approve(store::Connection& db, const Member& who, const std::string& id);
Status reject(store::Connection& db, const Member& who, const std::string& id);

std::vector<store::requests::SwapRow> list(store::Connection& db, const std::string& org_id,
                                           const store::requests::ListFilter& filter);
// Pending offers the person may take: named to them, or to nobody when they may work it.
std::vector<store::requests::SwapRow> offers_to(store::Connection& db, const std::string& org_id,
                                                const std::string& staff_id);

// The person's coming published shifts (four weeks) that could be offered, each with the
// id of its open offer, if any.
struct Offerable {
    store::requests::HeldShift shift;
    std::optional<std::string> open_offer_id;
};
std::vector<Offerable> offerable(store::Connection& db, const std::string& org_id,
                                 const std::string& staff_id);

}  // namespace swaps

namespace claims {

extern const std::vector<std::string> kStatuses;

struct Listed {
    store::requests::ClaimRow row;
    bool outside_availability = false;
    bool would_exceed_weekly_limit = false;
};

// Answers the claim as stored after the rules ran: "approved" when auto-approval took it.
Result<store::requests::ClaimRow> submit(store::Connection& db, const Member& who,
                                         const std::string& staff_id, const std::string& shift_id,
                                         const std::optional<std::string>& note);
Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id);
// Assigns the shift and declines the shift's other pending claims.
Status approve(store::Connection& db, const Member& who, const std::string& id);
Status decline(store::Connection& db, const Member& who, const std::string& id);

// Closes the shift's pending claims as "cancelled" and tells the claimants why (the shift
// was staffed by hand, cancelled or taken off pickup). Runs inside the caller's transaction.
void close_for_shift(store::Connection& db, const std::string& org_id, const std::string& shift_id,
                     const std::string& why);
// The minute tick: pending claims on shifts that have started expire. Answers how many.
int expire_started(store::Connection& db);

// Flags computed now, from the one eligibility judgement.
std::vector<Listed> list(store::Connection& db, const std::string& org_id,
                         const store::requests::ListFilter& filter);

// Open shifts the person may claim from now on (every required skill, no overlap, no
// approved time off), soonest first, each with the person's own pending claim id if any.
struct Claimable {
    store::requests::ShiftFacts shift;
    bool outside_availability = false;
    bool would_exceed_weekly_limit = false;
    std::optional<std::string> pending_claim_id;
};
std::vector<Claimable> claimable_by(store::Connection& db, const std::string& org_id,
                                    const std::string& staff_id);

}  // namespace claims

namespace time_off {

extern const std::vector<std::string> kStatuses;
extern const std::vector<std::string> kKinds;

struct NewTimeOff {
    std::string start_date;
    std::string end_date;
    std::string kind;
    std::optional<std::string> reason;
};

struct Listed {
    store::requests::TimeOffRow row;
    int conflicting_shift_count = 0;
};

// Staff sessions are refused while the mobile app's time-off section is off.
Result<store::requests::TimeOffRow> submit(store::Connection& db, const Member& who,
                                           const std::string& staff_id, const NewTimeOff& input);
// Pending at any time; approved only before its first day (organisation's zone).
Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id);
// Never unassigns: answers the shifts the person still holds on those days.
Result<std::vector<store::requests::HeldShift>> approve(
    store::Connection& db, const Member& who, const std::string& id,
    const std::optional<std::string>& manager_note);
Status decline(store::Connection& db, const Member& who, const std::string& id,
               const std::optional<std::string>& manager_note);

// Non-cancelled shifts the person holds touching the request's days (overnight included).
std::vector<store::requests::HeldShift> conflicting_shifts(store::Connection& db,
                                                           const std::string& org_id,
                                                           const store::requests::TimeOffRow& r);
std::vector<Listed> list(store::Connection& db, const std::string& org_id,
                         const store::requests::ListFilter& filter);

}  // namespace time_off

}  // namespace rotaly::requests
