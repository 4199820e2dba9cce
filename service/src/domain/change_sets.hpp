#pragma once
// The change-set journal: each change an agent (or, later, a person's bulk action) makes
// writes, in its own transaction, one row per record it touched with the record's state
// before and after and the record's mark just after. Undoing a set, or the rows of one
// action, happens in one transaction: a record touched since (its mark moved on, whatever
// was written) refuses the whole undo with 409 naming the record and the later change;
// otherwise each record is put back through the same rules people use, as the undoing
// person and under their permissions.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/agents_store.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::change_sets {

struct Touched {
    std::string kind;  // "shift", "claim", "time_off", "swap"
    std::string record_id;
    nlohmann::json before;  // store::change_sets::state before the change
};

// Opens a set; answers its id.
std::string open(store::Connection& db, const std::string& org_id,
                 const std::optional<std::string>& run_id, const std::string& actor_kind,
                 const std::optional<std::string>& actor_id, const std::string& actor_name);

// Reads the states of records about to change.
std::vector<Touched> before(store::Connection& db, const std::string& org_id,
                            const std::vector<std::pair<std::string, std::string>>& records);

// The {record, id, before, after} list of what changed (records left as they were omitted).
nlohmann::json changes(store::Connection& db, const std::string& org_id,
                       const std::vector<Touched>& touched);

// Writes one journal row per changed record, with its mark now. Call in the change's
// transaction.
void journal(store::Connection& db, const std::string& org_id, const std::string& set_id,
             const std::optional<std::string>& action_id, const std::vector<Touched>& touched);

// Undoes the rows (in reverse order), refusing when a record was touched since. The caller
// holds the transaction.
Status undo(store::Connection& db, const Member& who,
            const std::vector<store::change_sets::ChangeRow>& rows);

// People's bulk changes (the schedule list's publish, approve and remove, copy week): each
// call journals into a set, and the calls of one action share the set the client names in
// its X-Change-Set header.

// The set a person's call writes into: the client-named one when it is new, or this
// member's own set not yet undone (409 for another person's set or an undone one; 404 for
// an id another organisation holds); a new one without a name. Call inside the change's
// transaction, so parallel calls naming one new id make one set.
Result<std::string> member_set(store::Connection& db, const Member& who,
                               const std::optional<std::string>& client_id);
// journal() for a person's set, tying this transaction's audit entries to the set.
void journal_member(store::Connection& db, const std::string& org_id, const std::string& set_id,
                    const std::vector<Touched>& touched);
// Undoes a person's set in one transaction: 404 outside the organisation, 409 for a second
// undo, an agent's set or a record touched since.
Status undo_set(store::Connection& db, const Member& who, const std::string& set_id);

// A record as a message names it: "The shift Tue 3 Jun 10:00–12:00".
std::string record_text(store::Connection& db, const std::string& org_id, const std::string& kind,
                        const std::string& record_id, const nlohmann::json& state);

// "Tue 3 Jun 10:00–12:00" in the shift's zone.
std::string shift_span(store::Connection& db, const std::string& org_id,
                       const std::string& shift_id);

}  // namespace rotaly::change_sets
