#pragma once
// The audit trail: one row per change, written in the changing transaction.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::audit {

struct AuditRow {
    std::string id;
    std::string org_id;
    std::optional<std::string> actor_id;  // none: the service itself
    std::optional<std::string> actor_name;
    std::string action;
    std::string table_name;
    std::string record_id;
    std::optional<std::string> before_data;  // JSON text
    std::optional<std::string> after_data;   // JSON text
    std::string created_at;
    std::optional<std::string> write_id;  // the transaction that wrote it
    // newest_first only: the person's bulk change (change set) the entry's transaction
    // journalled into, and whether that set was undone since.
    std::optional<std::string> change_set_id;
    bool change_set_undone = false;
};

// Adds the row; entries the triggers made for the same record in the same transaction give
// way to it (an explicit entry names the change more precisely).
void insert(Connection& db, const AuditRow& row);
// Entries of one table written since `from`, oldest first.
std::vector<AuditRow> of_table_since(Connection& db, const std::string& org_id,
                                     const std::string& table_name, const std::string& from);
// Entries of [from, to], newest first, optionally of one action and one table; at most
// `limit` rows (ask for one more than the cap to learn that a range is too wide).
std::vector<AuditRow> newest_first(Connection& db, const std::string& org_id,
                                   const std::optional<std::string>& from,
                                   const std::optional<std::string>& to,
                                   const std::optional<std::string>& action,
                                   const std::optional<std::string>& table_name,
                                   std::int64_t limit);
// Entries of one record, oldest first.
std::vector<AuditRow> of_record(Connection& db, const std::string& org_id,
                                const std::string& table_name, const std::string& record_id);

}  // namespace rotaly::store::audit
