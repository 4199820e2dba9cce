#pragma once
// The version of an organisation's schedule data: triggers raise it in the transaction of
// every change (migration 015), so equal versions mean equal data.

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace rotaly::store::org_versions {

std::int64_t current(Connection& db, const std::string& org_id);

// The version together with the database it was read from (SQLite's file, PostgreSQL's
// database name): a copy or a second test database may hold the same organisation at the
// same version with other data, so a cache across requests keys on both. nullopt for an
// organisation without a version row.
struct Stamp {
    std::int64_t version = 0;
    std::string database;
    bool operator==(const Stamp&) const = default;
};
std::optional<Stamp> stamp(Connection& db, const std::string& org_id);

}  // namespace rotaly::store::org_versions
