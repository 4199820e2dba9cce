/*
 * Queries for the operator console. Apart from the org-scoped ticket status update, these queries
 * span every organisation, with no filter on it.
 */
#include "store/admin_store.hpp"

namespace rotaly::store::console {

namespace {
constexpr const char* ticket_columns =
    "SELECT id, org_id, user_id, sender_name, sender_email, org_name, role, subject, message, "
    "context, status, created_at FROM support_tickets ";

SupportTicketRow read_ticket(Statement& st) {
    return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),  st.text(5),
            st.text(6), st.text(7), st.text(8), st.text(9), st.text(10), st.text(11)};
}
}  // namespace

// Correlated subqueries count, per organisation, the non-staff users (inactive ones included) and
// the active staff. An organisation with none shows 0 for both.
std::vector<OrgSummary> organisations(Connection& db) {
    auto st = db.prepare(
        "SELECT o.id, o.name, o.created_at, "
        "(SELECT count(*) FROM users u WHERE u.org_id = o.id AND u.role <> 'staff'), "
        "(SELECT count(*) FROM staff s WHERE s.org_id = o.id AND s.active = 1), o.status "
        "FROM organisations o ORDER BY o.created_at, o.id");
    std::vector<OrgSummary> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.integer(3), st.integer(4), st.text(5)});
    return out;
}

bool set_org_status(Connection& db, const std::string& org_id, const std::string& status) {
    db.prepare("UPDATE organisations SET status = ?2 WHERE id = ?1").bind_all(org_id, status).run();
    // changes() counts the rows touched by this update, so an unknown org_id gives false.
    return db.changes() > 0;
}

std::vector<SupportTicketRow> tickets(Connection& db) {
    // Tickets with the same created_at are ordered by id descending.
    auto st = db.prepare(std::string(ticket_columns) + "ORDER BY created_at DESC, id DESC");
    std::vector<SupportTicketRow> out;
    while (st.step()) out.push_back(read_ticket(st));
    return out;
}

std::optional<SupportTicketRow> find_ticket(Connection& db, const std::string& id) {
    auto st = db.prepare(std::string(ticket_columns) + "WHERE id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return read_ticket(st);
}

// Scoped to the organisation, so a ticket id from another organisation changes nothing.
void set_ticket_status(Connection& db, const std::string& org_id, const std::string& id,
                       const std::string& status) {
    db.prepare("UPDATE support_tickets SET status = ?3 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, status)
        .run();
}

}  // namespace rotaly::store::console
