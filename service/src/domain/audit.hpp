#pragma once
// The one audit path: every change worth a trail calls record() inside its own transaction,
// so the entry and the change are stored together or not at all.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/member.hpp"
#include "store/db.hpp"

namespace rotaly::audit {

// `who` null: the actor the thread writes for (store::ActingAs), else the service itself
// (the minute tick). `before` null for a creation, `after`
// null for a removal.
void record(store::Connection& db, const std::string& org_id, const Member* who,
            const std::string& action, const std::string& table_name, const std::string& record_id,
            const nlohmann::json& before, const nlohmann::json& after);

// An entry's stored before/after values as JSON for readers: the flag columns, stored as
// 0/1 integers on both engines, come out as true/false; null for none (or unreadable).
nlohmann::json values_of(const std::optional<std::string>& stored);

}  // namespace rotaly::audit
