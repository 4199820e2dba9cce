#pragma once
// SQL behind the staff and client screens beyond the plain records: per-person pay rates,
// invitations and mobile-login links, the shifts a profile or peek reads, clock state,
// deactivation. Every query is scoped by organisation except the account-wide reads named so.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::people {

struct PayRateListRow {
    std::string id;
    std::string staff_id;
    std::string staff_name;
    std::string skill_id;
    std::string skill_name;
    double rate = 0;
    std::string effective_date;
};

// The person's rates, by skill name, newest date first within a skill.
std::vector<PayRateListRow> pay_rates_of_staff(Connection& db, const std::string& org_id,
                                               const std::string& staff_id);
std::optional<PayRateListRow> find_pay_rate(Connection& db, const std::string& org_id,
                                            const std::string& id);
void delete_pay_rate(Connection& db, const std::string& org_id, const std::string& id);

struct InviteRow {
    std::string id;
    std::string org_id;
    std::string staff_id;
    std::string user_id;
    std::string email;
    std::string code_hash;
    std::optional<std::string> invited_by;
    std::string created_at;
    std::string expires_at;
};

std::vector<InviteRow> invites(Connection& db, const std::string& org_id);
std::optional<InviteRow> find_invite(Connection& db, const std::string& org_id,
                                     const std::string& id);
// Account-wide: the account's invitations carrying this code digest, in any organisation.
std::vector<InviteRow> invites_with_code(Connection& db, const std::string& user_id,
                                         const std::string& code_hash);
void insert_invite(Connection& db, const InviteRow& row);
void delete_invite(Connection& db, const std::string& org_id, const std::string& id);
// Removes every invitation naming the staff record; answers how many there were.
std::int64_t delete_invites_of_staff(Connection& db, const std::string& org_id,
                                     const std::string& staff_id);

// The staff record of the organisation linked to the account, if any.
std::optional<std::string> staff_of_user(Connection& db, const std::string& org_id,
                                         const std::string& user_id);
void set_staff_user(Connection& db, const std::string& org_id, const std::string& staff_id,
                    const std::optional<std::string>& user_id, const std::string& at);

struct WorkplaceRow {
    std::string org_id;
    std::string org_name;
    std::string staff_id;
};
// Account-wide: the active staff records linked to the account in active organisations, by
// organisation name.
std::vector<WorkplaceRow> workplaces(Connection& db, const std::string& user_id);

// A shift as a profile, peek or clash list shows it.
struct ShiftBrief {
    std::string shift_id;
    std::string start_at;
    std::string end_at;
    std::string status;
    std::optional<std::string> location_id;
    std::optional<std::string> client_name;
    std::optional<std::string> location_name;
};

// The person's assigned, non-cancelled shift that has not ended at `now`, earliest first.
std::optional<ShiftBrief> next_for_staff(Connection& db, const std::string& org_id,
                                         const std::string& staff_id, const std::string& now);
// The person's assigned, non-cancelled shifts starting in [from, to).
std::int64_t count_for_staff(Connection& db, const std::string& org_id, const std::string& staff_id,
                             const std::string& from, const std::string& to);
// The same for the client's shifts; `earliest_start` bounds the search (a day before now:
// no shift is longer).
std::optional<ShiftBrief> next_for_client(Connection& db, const std::string& org_id,
                                          const std::string& client_id, const std::string& now,
                                          const std::string& earliest_start);
std::int64_t count_for_client(Connection& db, const std::string& org_id,
                              const std::string& client_id, const std::string& from,
                              const std::string& to);
// The person's assigned draft or published shifts starting in [from, to), in start order.
std::vector<ShiftBrief> assigned_starting(Connection& db, const std::string& org_id,
                                          const std::string& staff_id, const std::string& from,
                                          const std::string& to);

// The type of the person's latest clock event at or before `now`, if any.
std::optional<std::string> latest_clock_event(Connection& db, const std::string& org_id,
                                              const std::string& staff_id, const std::string& now);
// The same for every person of the organisation with any event (the who's-in board).
std::map<std::string, std::string> latest_clock_events(Connection& db, const std::string& org_id,
                                                       const std::string& now);

// Pending open-shift claims of the person become "cancelled"; answers how many.
std::int64_t cancel_pending_claims(Connection& db, const std::string& org_id,
                                   const std::string& staff_id, const std::string& at);

}  // namespace rotaly::store::people

namespace rotaly::store::people {
// An approved time-off request of whole days (the demo and tests).
void insert_approved_time_off(Connection& db, const std::string& org_id,
                              const std::string& staff_id, const std::string& start_date,
                              const std::string& end_date, const std::string& reason);
}  // namespace rotaly::store::people
