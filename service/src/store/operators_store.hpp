#pragma once
// Operator accounts and their console sessions (migration 080). Operators belong to no
// organisation, so these tables carry no org_id.

#include <optional>
#include <string>

#include "store/db.hpp"

namespace rotaly::store {

struct OperatorRow {
    std::string id;
    std::string email;  // lower case
    std::string full_name;
    std::string password_hash;
    std::string created_at;
};

struct OperatorSessionRow {
    std::string id;
    std::string operator_id;
    std::string token_hash;
    std::string created_at;
    std::string expires_at;
    std::optional<std::string> revoked_at;
};

namespace operators {
void insert(Connection& db, const OperatorRow& row);
// `email` must already be lower case.
std::optional<OperatorRow> find_by_email(Connection& db, const std::string& email);
std::optional<OperatorRow> find(Connection& db, const std::string& id);
}  // namespace operators

namespace operator_sessions {
void insert(Connection& db, const OperatorSessionRow& row);
std::optional<OperatorSessionRow> find_by_token_hash(Connection& db, const std::string& token_hash);
}  // namespace operator_sessions

}  // namespace rotaly::store
