/*
 * Operator console actions that change an organisation's status or a support ticket's status. Each
 * looks up its row, writes inside a store transaction keyed by the organisation, and commits only
 * after the write.
 */
#include "domain/console.hpp"

#include "store/accounts_store.hpp"
#include "store/admin_store.hpp"

namespace rotaly::console {

Status set_org_active(store::Connection& db, const std::string& org_id, bool active) {
    const std::string status = active ? "active" : "suspended";
    store::Transaction tx(db, org_id);
    auto org = store::orgs::find(db, org_id);
    if (!org) return not_found("Organisation not found.");
    if (org->status != status) store::console::set_org_status(db, org_id, status);
    tx.commit();
    return ok();
}

Status set_ticket_status(store::Connection& db, const std::string& ticket_id,
                         const std::string& status) {
    if (status != "open" && status != "closed")
        return invalid("status must be \"open\" or \"closed\".");
    auto ticket = store::console::find_ticket(db, ticket_id);
    if (!ticket) return not_found("Support ticket not found.");
    // The transaction opens only after the ticket lookup, because its organisation id comes from
    // the ticket row. A bad status or an unknown ticket returns before any transaction starts.
    store::Transaction tx(db, ticket->org_id);
    store::console::set_ticket_status(db, ticket->org_id, ticket_id, status);
    tx.commit();
    return ok();
}

}  // namespace rotaly::console
