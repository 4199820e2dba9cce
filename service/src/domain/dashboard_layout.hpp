#pragma once
// Each office user's own dashboard arrangement: the list of placed widgets, stored exactly as
// sent (unknown widget types and widgets the user may not see included), or refused whole.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::dashboard_layout {

inline constexpr std::size_t kMaxItems = 100;

// A list of at most kMaxItems objects, each with a unique non-empty text `i`, a text `type`,
// integers `x` 0–11, `y` ≥ 0, `w` 1–12 and `h` ≥ 1. An empty list is valid.
Status check(const nlohmann::json& layout);

// The stored list, or nullopt when the user has none.
std::optional<nlohmann::json> load(store::Connection& db, const std::string& org_id,
                                   const std::string& user_id);
// Checks and replaces the user's list.
Status save(store::Connection& db, const std::string& org_id, const std::string& user_id,
            const nlohmann::json& layout);

}  // namespace rotaly::dashboard_layout
