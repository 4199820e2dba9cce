/*
 * Stores and reads the rows behind an organisation's outgoing actions: staff alert settings and
 * the alerts already sent, automation rules, sealed chat connection URLs, webhooks, shift events,
 * the delivery queue, and the names and people a shift message shows. Each function prepares one
 * SQL statement, binds its arguments by position, and either runs it or steps through the result
 * into the row structs. The delivery queue is worked in order: due picks a few candidate ids per
 * target, claim takes a row's lease, and finish_attempt records the outcome only while the same
 * owner still holds that lease. Upserts and ON CONFLICT DO NOTHING keep repeated writes from
 * adding rows, and mark_sent and claim read the changed-row count to report whether their write
 * took effect.
 */
#include "store/integrations_store.hpp"

namespace rotaly::store {

namespace alert_settings {

// Returns only the settings stored for the organisation, with no ORDER BY, so the order is not
// fixed; an alert type that was never put is absent from the result.
std::vector<AlertSettingRow> of_org(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT alert_type, enabled, offset_minutes FROM staff_alert_settings WHERE org_id = ?1");
    st.bind_all(org_id);
    std::vector<AlertSettingRow> out;
    while (st.step()) out.push_back({st.text(0), st.boolean(1), st.integer(2)});
    return out;
}

// Upsert keyed on (org_id, alert_type): a second put for the same type overwrites enabled and
// offset_minutes instead of adding a row.
void put(Connection& db, const std::string& org_id, const AlertSettingRow& row) {
    db.prepare(
          "INSERT INTO staff_alert_settings (org_id, alert_type, enabled, offset_minutes) VALUES "
          "(?1, ?2, ?3, ?4) ON CONFLICT (org_id, alert_type) DO UPDATE SET enabled = "
          "excluded.enabled, offset_minutes = excluded.offset_minutes")
        .bind_all(org_id, row.alert_type, row.enabled, row.offset_minutes)
        .run();
}

// Lists every organisation, including those with no alert settings, ordered by id so each pass
// visits them in the same order.
std::vector<std::string> orgs_to_check(Connection& db) {
    auto st = db.prepare("SELECT id FROM organisations ORDER BY id");
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

}  // namespace alert_settings

namespace staff_alerts {

namespace {
// The correlated subquery picks the person's most recent clock event on the shift, newest
// occurred_at first with created_at breaking ties, and yields NULL when there is none, which is
// read into an empty last_punch. Both joins also match org_id, so an assignment or a person from
// another organisation never pairs with the shift. The trailing space lets the WHERE clause be
// appended.
constexpr const char* kCandidateColumns =
    "SELECT s.id, s.start_at, s.end_at, s.location_id, p.id, p.full_name, p.email, "
    "(SELECT c.event_type FROM clock_events c WHERE c.shift_id = s.id AND c.staff_id = p.id "
    "ORDER BY c.occurred_at DESC, c.created_at DESC LIMIT 1) "
    "FROM shifts s JOIN shift_assignments a ON a.shift_id = s.id AND a.org_id = s.org_id "
    "JOIN staff p ON p.id = a.staff_id AND p.org_id = s.org_id ";
// Begins with " AND" because it is appended after the WHERE range conditions. It keeps only live
// shifts and active people with a non-empty e-mail.
constexpr const char* kCandidateFilter =
    " AND s.status IN ('published', 'in_progress') AND p.active = 1 AND p.email IS NOT NULL "
    "AND p.email <> ''";
}  // namespace

std::vector<AlertCandidate> candidates(Connection& db, const std::string& org_id, bool by_end,
                                       const std::string& from, const std::string& to,
                                       const std::string& started_after) {
    // Function-local statics, so each SQL string is built once, on the first call. The range is
    // half-open (from, to]: with from 09:00 and to 09:01, a 09:01 start is picked and a 09:00
    // start is not, so consecutive windows never pick the same start twice.
    static const std::string by_start_sql = std::string(kCandidateColumns) +
                                            "WHERE s.org_id = ?1 AND s.start_at > ?2 AND "
                                            "s.start_at <= ?3" +
                                            kCandidateFilter + " ORDER BY s.start_at, p.id";
    // Filters on the end in (from, to], and also on the start in (started_after, to] through ?4,
    // so the query can use the start range. A shift that ends by `to` also starts before `to`, so
    // the upper start bound drops no rows.
    static const std::string by_end_sql =
        std::string(kCandidateColumns) +
        "WHERE s.org_id = ?1 AND s.start_at > ?4 AND s.start_at <= ?3 AND s.end_at > ?2 AND "
        "s.end_at <= ?3" +
        kCandidateFilter + " ORDER BY s.end_at, p.id";
    auto st = db.prepare(by_end ? by_end_sql : by_start_sql);
    // The end form binds four values and the start form three, matching the placeholders each SQL
    // string uses; ?4 exists only in the end form.
    if (by_end)
        st.bind_all(org_id, from, to, started_after);
    else
        st.bind_all(org_id, from, to);
    std::vector<AlertCandidate> out;
    // Fields follow the column order: shift columns 0 to 3, person columns 4 to 6, last punch 7.
    // The e-mail is read as plain text because the filter excludes NULL.
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.opt_text(3), st.text(4), st.text(5),
                       st.text(6), st.opt_text(7)});
    return out;
}

// ON CONFLICT DO NOTHING with no target makes any unique-constraint clash a no-op. changes() is
// read straight after this insert, so it is 1 only for the first caller recording a given row and
// 0 for every repeat.
bool mark_sent(Connection& db, const std::string& org_id, const std::string& shift_id,
               const std::string& staff_id, const std::string& alert_type,
               const std::string& moment, const std::string& now) {
    db.prepare(
          "INSERT INTO staff_alerts_sent (org_id, shift_id, staff_id, alert_type, moment, "
          "sent_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING")
        .bind_all(org_id, shift_id, staff_id, alert_type, moment, now)
        .run();
    return db.changes() == 1;
}

// Ages records by sent_at. Once a record is removed, mark_sent for the same shift, person, alert
// type and moment returns true again.
void prune(Connection& db, const std::string& org_id, const std::string& before) {
    db.prepare("DELETE FROM staff_alerts_sent WHERE org_id = ?1 AND sent_at < ?2")
        .bind_all(org_id, before)
        .run();
}

}  // namespace staff_alerts

namespace automation_rules {

// Ordered by action, then event, so the listing is stable.
std::vector<RuleRow> of_org(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT event, action, enabled FROM automation_rules WHERE org_id = ?1 ORDER BY action, "
        "event");
    st.bind_all(org_id);
    std::vector<RuleRow> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.boolean(2)});
    return out;
}

// Upsert keyed on (org_id, event, action); on conflict only enabled changes.
void upsert(Connection& db, const std::string& org_id, const RuleRow& rule) {
    db.prepare(
          "INSERT INTO automation_rules (org_id, event, action, enabled) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (org_id, event, action) DO UPDATE SET enabled = excluded.enabled")
        .bind_all(org_id, rule.event, rule.action, rule.enabled)
        .run();
}

}  // namespace automation_rules

namespace chat_connections {

// Returns the stored sealed text without unsealing it, or nullopt when the organisation has no
// connection for the platform.
std::optional<std::string> sealed_url(Connection& db, const std::string& org_id,
                                      const std::string& platform) {
    auto st =
        db.prepare("SELECT url_sealed FROM chat_connections WHERE org_id = ?1 AND platform = ?2");
    st.bind_all(org_id, platform);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

// On conflict only url_sealed is replaced. created_at keeps the first connection's time, so `now`
// is stored only for a new row.
void put(Connection& db, const std::string& org_id, const std::string& platform,
         const std::string& sealed, const std::string& now) {
    db.prepare(
          "INSERT INTO chat_connections (org_id, platform, url_sealed, created_at) VALUES (?1, ?2, "
          "?3, ?4) ON CONFLICT (org_id, platform) DO UPDATE SET url_sealed = excluded.url_sealed")
        .bind_all(org_id, platform, sealed, now)
        .run();
}

// A platform with no connection matches no row, so nothing changes.
void remove(Connection& db, const std::string& org_id, const std::string& platform) {
    db.prepare("DELETE FROM chat_connections WHERE org_id = ?1 AND platform = ?2")
        .bind_all(org_id, platform)
        .run();
}

}  // namespace chat_connections

namespace webhooks {

namespace {
// This column order must match the indices in read below and the field order of WebhookRow; the
// trailing space lets the WHERE clause be appended.
constexpr const char* kColumns =
    "SELECT id, org_id, url, secret_sealed, secret_tail, old_secret_sealed, old_secret_until, "
    "events, active, created_at FROM webhooks ";

// Aggregate initialisation in WebhookRow field order. The old-secret columns are nullable, so they
// are read into optionals.
WebhookRow read(const Statement& st) {
    return {st.text(0),     st.text(1),     st.text(2), st.text(3),    st.text(4),
            st.opt_text(5), st.opt_text(6), st.text(7), st.boolean(8), st.text(9)};
}
}  // namespace

// Oldest first, with id breaking ties on equal created_at so the order stays stable.
std::vector<WebhookRow> of_org(Connection& db, const std::string& org_id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE org_id = ?1 ORDER BY created_at, id");
    st.bind_all(org_id);
    std::vector<WebhookRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

// Scoped by org_id, so an id that belongs to another organisation is not found.
std::optional<WebhookRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// COUNT(*) always yields one row; the 0 applies only if the step fails.
std::int64_t count(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT COUNT(*) FROM webhooks WHERE org_id = ?1");
    st.bind_all(org_id);
    return st.step() ? st.integer(0) : 0;
}

void insert(Connection& db, const WebhookRow& w) {
    db.prepare(
          "INSERT INTO webhooks (id, org_id, url, secret_sealed, secret_tail, old_secret_sealed, "
          "old_secret_until, events, active, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
          "?9, ?10)")
        .bind_all(w.id, w.org_id, w.url, w.secret_sealed, w.secret_tail, w.old_secret_sealed,
                  w.old_secret_until, w.events, w.active, w.created_at)
        .run();
}

// ?1 and ?2 are the WHERE keys, so the bind list starts with org_id and id. The id, org_id and
// created_at columns are never changed, and an id outside the organisation updates nothing.
void update(Connection& db, const WebhookRow& w) {
    db.prepare(
          "UPDATE webhooks SET url = ?3, secret_sealed = ?4, secret_tail = ?5, old_secret_sealed "
          "= ?6, old_secret_until = ?7, events = ?8, active = ?9 WHERE org_id = ?1 AND id = ?2")
        .bind_all(w.org_id, w.id, w.url, w.secret_sealed, w.secret_tail, w.old_secret_sealed,
                  w.old_secret_until, w.events, w.active)
        .run();
}

void remove(Connection& db, const std::string& org_id, const std::string& id) {
    db.prepare("DELETE FROM webhooks WHERE org_id = ?1 AND id = ?2").bind_all(org_id, id).run();
}

}  // namespace webhooks

namespace shift_events {

// `now` becomes created_at, the column that prune ages these rows by.
void insert(Connection& db, const std::string& id, const std::string& org_id,
            const std::string& shift_id, const std::string& event, const std::string& operation_id,
            const std::string& now) {
    db.prepare(
          "INSERT INTO shift_events (id, org_id, shift_id, event, operation_id, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind_all(id, org_id, shift_id, event, operation_id, now)
        .run();
}

void prune(Connection& db, const std::string& org_id, const std::string& before) {
    db.prepare("DELETE FROM shift_events WHERE org_id = ?1 AND created_at < ?2")
        .bind_all(org_id, before)
        .run();
}

}  // namespace shift_events

namespace deliveries {

namespace {
// This column order must match the indices read uses.
constexpr const char* kColumns =
    "SELECT id, org_id, target, webhook_id, event, event_id, operation_id, payload, status, "
    "attempts, next_attempt_at, last_code, last_error, created_at, updated_at, delivered_at "
    "FROM deliveries ";

// Reads by index in kColumns order; nullable columns go into the optional fields.
DeliveryRow read(const Statement& st) {
    DeliveryRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.target = st.text(2);
    r.webhook_id = st.opt_text(3);
    r.event = st.text(4);
    r.event_id = st.opt_text(5);
    r.operation_id = st.opt_text(6);
    r.payload = st.text(7);
    r.status = st.text(8);
    r.attempts = st.integer(9);
    r.next_attempt_at = st.text(10);
    r.last_code = st.opt_integer(11);
    r.last_error = st.opt_text(12);
    r.created_at = st.text(13);
    r.updated_at = st.text(14);
    r.delivered_at = st.opt_text(15);
    return r;
}
}  // namespace

// Sixteen values bound as ?1 to ?16, in the order of the column list.
void insert(Connection& db, const DeliveryRow& r) {
    db.prepare(
          "INSERT INTO deliveries (id, org_id, target, webhook_id, event, event_id, operation_id, "
          "payload, status, attempts, next_attempt_at, last_code, last_error, created_at, "
          "updated_at, delivered_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
          "?13, ?14, ?15, ?16)")
        .bind_all(r.id, r.org_id, r.target, r.webhook_id, r.event, r.event_id, r.operation_id,
                  r.payload, r.status, r.attempts, r.next_attempt_at, r.last_code, r.last_error,
                  r.created_at, r.updated_at, r.delivered_at)
        .run();
}

std::optional<DeliveryRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kColumns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read(st);
}

// An empty webhook_id selects rows whose webhook_id is NULL; any other value must match exactly.
// An empty status turns the status filter off. Example: list(db, org, "slack", "", "pending", 20)
// returns up to 20 pending slack rows with no webhook, newest created first.
std::vector<DeliveryRow> list(Connection& db, const std::string& org_id, const std::string& target,
                              const std::string& webhook_id, const std::string& status, int limit) {
    auto st = db.prepare(std::string(kColumns) +
                         "WHERE org_id = ?1 AND target = ?2 AND (webhook_id = ?3 OR (?3 = '' AND "
                         "webhook_id IS NULL)) AND (?4 = '' OR status = ?4) ORDER BY created_at "
                         "DESC, id DESC LIMIT ?5");
    st.bind_all(org_id, target, webhook_id, status, limit);
    std::vector<DeliveryRow> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

// ROW_NUMBER ranks each (org_id, target, webhook_id) group by next_attempt_at, then id, and only
// ranks up to 4 survive before the overall earliest-first LIMIT. Example: target A has 100 due
// rows, B has 2, and limit is 10: the result is 4 of A and 2 of B. Rows whose lease has not yet
// expired are skipped.
std::vector<DeliveryRow> due(Connection& db, const std::string& now, int limit) {
    // Only what choosing a row needs: the worker reads the whole row once it holds it. A few
    // of each target's oldest, so a target with a long backlog (a receiver that hangs) never
    // hides the others' rows behind its own.
    auto st = db.prepare(
        "SELECT id, org_id, target, webhook_id FROM (SELECT id, org_id, target, webhook_id, "
        "next_attempt_at, ROW_NUMBER() OVER (PARTITION BY org_id, target, webhook_id ORDER BY "
        "next_attempt_at, id) AS n FROM deliveries WHERE status = 'pending' AND next_attempt_at "
        "<= ?1 AND (lease_until IS NULL OR lease_until <= ?1)) AS due WHERE n <= 4 ORDER BY "
        "next_attempt_at LIMIT ?2");
    st.bind_all(now, limit);
    std::vector<DeliveryRow> out;
    while (st.step()) {
        // Only four fields are set; the rest keep DeliveryRow defaults (status "pending", attempts
        // 0, empty strings), so these are not full rows and must not be passed to finish_attempt.
        DeliveryRow r;
        r.id = st.text(0);
        r.org_id = st.text(1);
        r.target = st.text(2);
        r.webhook_id = st.opt_text(3);
        out.push_back(std::move(r));
    }
    return out;
}

// The conditional UPDATE acts as the lock. It matches only a pending row whose lease is empty or
// expired at `now`. When two workers race for the same row, only the first write matches, because
// the second sees the new lease_until. changes() then tells each caller whether it won.
bool claim(Connection& db, const std::string& org_id, const std::string& id,
           const std::string& owner, const std::string& lease_until, const std::string& now) {
    db.prepare(
          "UPDATE deliveries SET lease_owner = ?3, lease_until = ?4 WHERE org_id = ?1 AND id = ?2 "
          "AND status = 'pending' AND (lease_until IS NULL OR lease_until <= ?5)")
        .bind_all(org_id, id, owner, lease_until, now)
        .run();
    return db.changes() == 1;
}

// Writes only while lease_owner still equals `owner`. If the lease ran out and another worker
// claimed the row, this changes nothing and the outcome is dropped silently, since nothing is
// returned. Every written field comes from `r`, so `r` must hold the full row with the new
// outcome.
void finish_attempt(Connection& db, const DeliveryRow& r, const std::string& owner) {
    db.prepare(
          "UPDATE deliveries SET status = ?4, attempts = ?5, next_attempt_at = ?6, last_code = ?7, "
          "last_error = ?8, updated_at = ?9, delivered_at = ?10, lease_owner = NULL, lease_until "
          "= NULL WHERE org_id = ?1 AND id = ?2 AND lease_owner = ?3")
        .bind_all(r.org_id, r.id, owner, r.status, r.attempts, r.next_attempt_at, r.last_code,
                  r.last_error, r.updated_at, r.delivered_at)
        .run();
}

// MIN over no rows still returns one row holding NULL, hence the is_null check for an empty queue.
// Leased pending rows are included too.
std::optional<std::string> next_due(Connection& db) {
    auto st = db.prepare("SELECT MIN(next_attempt_at) FROM deliveries WHERE status = 'pending'");
    if (!st.step() || st.is_null(0)) return std::nullopt;
    return st.text(0);
}

// Only rows that are no longer pending are deleted, so undelivered work is never pruned, however
// old it is.
void prune(Connection& db, const std::string& org_id, const std::string& before) {
    db.prepare(
          "DELETE FROM deliveries WHERE org_id = ?1 AND created_at < ?2 AND status <> 'pending'")
        .bind_all(org_id, before)
        .run();
}

}  // namespace deliveries

}  // namespace rotaly::store

namespace rotaly::store::shift_labels {

// One SELECT of three scalar subqueries always returns one row. An id that matches no row in the
// organisation leaves only that name empty and does not affect the other two.
Labels of(Connection& db, const std::string& org_id, const std::optional<std::string>& location_id,
          const std::optional<std::string>& client_id,
          const std::optional<std::string>& service_type_id) {
    auto st = db.prepare(
        "SELECT (SELECT name FROM locations WHERE org_id = ?1 AND id = ?2), (SELECT full_name "
        "FROM clients WHERE org_id = ?1 AND id = ?3), (SELECT name FROM service_types WHERE "
        "org_id = ?1 AND id = ?4)");
    st.bind_all(org_id, location_id, client_id, service_type_id);
    Labels out;
    if (st.step()) {
        out.location_name = st.opt_text(0);
        out.client_name = st.opt_text(1);
        out.service_type_name = st.opt_text(2);
    }
    return out;
}

// Only staff from the same organisation are joined. Sorting by the lower-cased name, then id,
// keeps case from splitting the order and gives equal names a fixed order.
std::vector<Person> assigned(Connection& db, const std::string& org_id,
                             const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT p.id, p.full_name, p.email FROM shift_assignments a JOIN staff p ON p.id = "
        "a.staff_id AND p.org_id = a.org_id WHERE a.org_id = ?1 AND a.shift_id = ?2 ORDER BY "
        "lower(p.full_name), p.id");
    st.bind_all(org_id, shift_id);
    std::vector<Person> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.opt_text(2)});
    return out;
}

// nullopt when the staff id is unknown or belongs to another organisation.
std::optional<Person> person(Connection& db, const std::string& org_id,
                             const std::string& staff_id) {
    auto st = db.prepare("SELECT id, full_name, email FROM staff WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, staff_id);
    if (!st.step()) return std::nullopt;
    return Person{st.text(0), st.text(1), st.opt_text(2)};
}

}  // namespace rotaly::store::shift_labels
