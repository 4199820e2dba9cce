/*
 * Reads and writes three organisation-scoped tables: office users' notifications, staff members'
 * notification lists and support tickets. Every query filters by org_id together with the owning
 * user or staff id, so an id from another organisation or person matches no row. The mark_read
 * functions check ownership with a read whose statement ends before the update runs, and they only
 * set read_at where it is still NULL. List reads map result columns to row fields by position, so
 * each SELECT column order must follow its struct's field order.
 */
#include "store/messages_store.hpp"

namespace rotaly::store {

namespace notifications {

// The VALUES list follows bind_all's argument order, ?1 to ?7, which is also NotificationRow's
// field order.
void insert(Connection& db, const NotificationRow& r) {
    db.prepare(
          "INSERT INTO notifications (id, org_id, user_id, title, body, created_at, read_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7)")
        .bind_all(r.id, r.org_id, r.user_id, r.title, r.body, r.created_at, r.read_at)
        .run();
}

std::vector<NotificationRow> for_user(Connection& db, const std::string& org_id,
                                      const std::string& user_id, int limit) {
    // rowid breaks ties between notifications with equal created_at, so the order, and the cut
    // that LIMIT ?3 makes, stay the same from call to call.
    auto st = db.prepare(
        "SELECT id, org_id, user_id, title, body, created_at, read_at FROM notifications WHERE "
        "org_id = ?1 AND user_id = "
        "?2 ORDER BY created_at DESC, rowid DESC LIMIT ?3");
    st.bind_all(org_id, user_id, limit);
    std::vector<NotificationRow> out;
    // Column 6 is read_at, the only column read as optional, matching the one optional field of
    // NotificationRow.
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                       st.opt_text(6)});
    return out;
}

std::int64_t unread_count(Connection& db, const std::string& org_id, const std::string& user_id) {
    auto st = db.prepare(
        "SELECT COUNT(*) FROM notifications WHERE org_id = ?1 AND user_id = ?2 AND read_at IS "
        "NULL");
    st.bind_all(org_id, user_id);
    // COUNT(*) always yields one row, so the step result is not checked; a user with no unread
    // notifications gets 0.
    st.step();
    return st.integer(0);
}

bool mark_read(Connection& db, const std::string& org_id, const std::string& user_id,
               const std::string& id, const std::string& at) {
    {
        // The read ends before the write: a connection that writes while still reading from
        // a snapshot older than another connection's commit is refused as locked at once.
        auto exists = db.prepare(
            "SELECT 1 FROM notifications WHERE org_id = ?1 AND user_id = ?2 AND id = ?3");
        exists.bind_all(org_id, user_id, id);
        if (!exists.step()) return false;
    }
    // Runs only after the ownership check passed. The read_at IS NULL condition keeps the first
    // read time: marking at 10:00 a notification already read at 09:00 leaves 09:00 and still
    // returns true.
    db.prepare(
          "UPDATE notifications SET read_at = ?4 WHERE org_id = ?1 AND user_id = ?2 AND id = ?3 "
          "AND read_at IS NULL")
        .bind_all(org_id, user_id, id, at)
        .run();
    return true;
}

void mark_all_read(Connection& db, const std::string& org_id, const std::string& user_id,
                   const std::string& at) {
    // Only rows still unread take `at`; rows read earlier keep their own time, and a user with
    // nothing unread changes nothing.
    db.prepare(
          "UPDATE notifications SET read_at = ?3 WHERE org_id = ?1 AND user_id = ?2 AND read_at IS "
          "NULL")
        .bind_all(org_id, user_id, at)
        .run();
}

}  // namespace notifications

namespace staff_notifications {

void insert(Connection& db, const StaffNotificationRow& r) {
    db.prepare(
          "INSERT INTO staff_notifications (id, org_id, staff_id, kind, title, body, shift_id, "
          "created_at, read_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)")
        .bind_all(r.id, r.org_id, r.staff_id, r.kind, r.title, r.body, r.shift_id, r.created_at,
                  r.read_at)
        .run();
}

std::vector<StaffNotificationRow> for_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id, int limit) {
    // Ties on created_at are broken by id here, not by rowid, before LIMIT ?3 cuts the list.
    auto st = db.prepare(
        "SELECT id, org_id, staff_id, kind, title, body, shift_id, created_at, read_at FROM "
        "staff_notifications WHERE org_id = ?1 AND staff_id = ?2 ORDER BY created_at DESC, id "
        "DESC LIMIT ?3");
    st.bind_all(org_id, staff_id, limit);
    std::vector<StaffNotificationRow> out;
    // shift_id (column 6) and read_at (column 8) are the optional columns; the positions follow
    // StaffNotificationRow's field order.
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                       st.opt_text(6), st.text(7), st.opt_text(8)});
    return out;
}

bool mark_read(Connection& db, const std::string& org_id, const std::string& staff_id,
               const std::string& id, const std::string& at) {
    {
        auto exists = db.prepare(
            "SELECT 1 FROM staff_notifications WHERE org_id = ?1 AND staff_id = ?2 AND id = ?3");
        exists.bind_all(org_id, staff_id, id);
        if (!exists.step()) return false;
    }
    // Same pattern as the office notifications: ownership was checked in the closed scope above,
    // the first read time is kept, and the result is true even when the entry was already read.
    db.prepare(
          "UPDATE staff_notifications SET read_at = ?4 WHERE org_id = ?1 AND staff_id = ?2 AND "
          "id = ?3 AND read_at IS NULL")
        .bind_all(org_id, staff_id, id, at)
        .run();
    return true;
}

}  // namespace staff_notifications

namespace support {

void insert(Connection& db, const SupportTicketRow& r) {
    db.prepare(
          "INSERT INTO support_tickets (id, org_id, user_id, sender_name, sender_email, org_name, "
          "role, subject, message, "
          "context, status, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)")
        .bind_all(r.id, r.org_id, r.user_id, r.sender_name, r.sender_email, r.org_name, r.role,
                  r.subject, r.message, r.context, r.status, r.created_at)
        .run();
}

std::vector<SupportTicketRow> for_org(Connection& db, const std::string& org_id) {
    // No limit: every ticket of the organisation is returned, newest first, with rowid settling
    // equal created_at values.
    auto st = db.prepare(
        "SELECT id, org_id, user_id, sender_name, sender_email, org_name, role, subject, message, "
        "context, status, "
        "created_at FROM support_tickets WHERE org_id = ?1 ORDER BY created_at DESC, rowid DESC");
    st.bind_all(org_id);
    std::vector<SupportTicketRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                       st.text(6), st.text(7), st.text(8), st.text(9), st.text(10), st.text(11)});
    return out;
}

}  // namespace support

}  // namespace rotaly::store
