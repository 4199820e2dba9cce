#pragma once
// A person's bulk changes that can be undone: the schedule list's publish, approve and
// remove, and copy week. Each runs the shift rule people use inside one transaction that
// also journals what it changed into a change set (change_sets.hpp): the set the client
// named in X-Change-Set, shared by the parallel calls of one action, or a new one.

#include <optional>
#include <string>
#include <vector>

#include "domain/copy_week.hpp"
#include "domain/member.hpp"
#include "domain/shifts.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::bulk_changes {

// Journalled only when the client names a set (the list's bulk publish).
Status publish(store::Connection& db, const Member& who, const std::string& id, shifts::Scope scope,
               const std::optional<std::string>& set_id);

// Journalled only when the client names a set (the list's bulk remove). Only a cancellation
// of one occurrence can be undone: with a set, a permanent delete or a wider scope is
// refused (400) before anything changes.
Status remove(store::Connection& db, const Member& who, const std::string& id, shifts::Scope scope,
              const std::optional<std::string>& reason, bool delete_permanently,
              const std::optional<std::string>& set_id);

// Always journalled; answers the set's id.
Result<std::string> approve(store::Connection& db, const Member& who,
                            const std::vector<std::string>& ids, const std::string& approval_type,
                            bool approved, const std::optional<std::string>& set_id);

struct Copied {
    copy_week::Outcome outcome;
    std::string change_set_id;
};
// Always journalled; answers the set's id with the outcome.
Result<Copied> copy_week(store::Connection& db, const Member& who, const copy_week::Request& r,
                         const std::optional<std::string>& set_id);

}  // namespace rotaly::bulk_changes
