#include "domain/audit.hpp"

#include "store/actor.hpp"
#include "store/audit_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::audit {

void record(store::Connection& db, const std::string& org_id, const Member* who,
            const std::string& action, const std::string& table_name, const std::string& record_id,
            const nlohmann::json& before, const nlohmann::json& after) {
    store::audit::AuditRow row;
    row.id = new_id();
    row.org_id = org_id;
    if (who) {
        // An agent acts without an account of its own: no id, its type's name.
        if (!who->id.empty()) row.actor_id = who->id;
        row.actor_name = who->full_name;
    } else if (const auto* acting = store::current_actor()) {
        // No member passed: whoever this thread writes for (the request's member, an agent).
        row.actor_id = acting->id;
        row.actor_name = acting->name;
    }
    row.action = action;
    row.table_name = table_name;
    row.record_id = record_id;
    if (!before.is_null()) row.before_data = before.dump();
    if (!after.is_null()) row.after_data = after.dump();
    row.created_at = now_iso();
    if (!store::current_write_id().empty()) row.write_id = store::current_write_id();
    store::audit::insert(db, row);
}

}  // namespace rotaly::audit
