#pragma once
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::outbox {

struct Row {
    std::string id;
    std::optional<std::string> org_id;
    std::string recipient;
    std::string subject;
    std::string body;
    std::optional<std::string> code;
    std::string created_at;
};

void insert(Connection& db, const Row& row);
// Newest first; used by tests and the operator.
std::vector<Row> for_recipient(Connection& db, const std::string& recipient);

}  // namespace rotaly::store::outbox
