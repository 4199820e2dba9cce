/*
 * Stores outgoing messages and lists those sent to one recipient, newest first, with rowid
 * settling equal created_at values. org_id and code are the optional fields, read as such at
 * columns 1 and 5.
 */
#include "store/outbox_store.hpp"

namespace rotaly::store::outbox {

void insert(Connection& db, const Row& r) {
    db.prepare(
          "INSERT INTO outbox (id, org_id, recipient, subject, body, code, created_at) VALUES "
          "(?1,?2,?3,?4,?5,?6,?7)")
        .bind_all(r.id, r.org_id, r.recipient, r.subject, r.body, r.code, r.created_at)
        .run();
}

std::vector<Row> for_recipient(Connection& db, const std::string& recipient) {
    auto st = db.prepare(
        "SELECT id, org_id, recipient, subject, body, code, created_at FROM outbox WHERE recipient "
        "= ?1 "
        "ORDER BY created_at DESC, rowid DESC");
    st.bind_all(recipient);
    std::vector<Row> out;
    while (st.step())
        out.push_back({st.text(0), st.opt_text(1), st.text(2), st.text(3), st.text(4),
                       st.opt_text(5), st.text(6)});
    return out;
}

}  // namespace rotaly::store::outbox
