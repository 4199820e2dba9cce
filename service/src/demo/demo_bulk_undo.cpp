// The demo's bulk changes that can be undone: yesterday Priya Shah approved last week's
// worked shifts for payroll from the schedule list (still undoable from the audit log), and
// two days ago she approved billing too early, which Marcus Reid undid.

#include <algorithm>

#include "demo/seed.hpp"
#include "domain/bulk_changes.hpp"
#include "domain/change_sets.hpp"
#include "store/actor.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// A member of the demo as the rules see them: the scheduler and manager hold the shift keys.
Member member_of(SeedContext& ctx, const std::string& id, const std::string& role,
                 const std::string& name) {
    Member m;
    m.id = id;
    m.org_id = ctx.org.org_id;
    m.role = role;
    m.full_name = name;
    for (const char* key : {"shifts.create", "shifts.edit", "shifts.cancel", "shifts.reassign"})
        m.permissions.insert(key);
    return m;
}

// The whole seed is one transaction, so every entry carries its one write id: each action
// here gets an id of its own, as it would in its own transaction (its entries stay one per
// record, and the audit log ties exactly them to their set).
void seal(SeedContext& ctx) {
    const auto& write_id = store::current_write_id();
    auto fresh = new_id();
    ctx.db.prepare("UPDATE audit_log SET write_id = ?3 WHERE org_id = ?1 AND write_id = ?2")
        .bind_all(ctx.org.org_id, write_id, fresh)
        .run();
    ctx.db.prepare("UPDATE change_set_writes SET write_id = ?3 WHERE org_id = ?1 AND write_id = ?2")
        .bind_all(ctx.org.org_id, write_id, fresh)
        .run();
}

// Files the set and its audit entries at `when`, as the action happened.
void file_at(SeedContext& ctx, const std::string& set_id, zones::Instant when) {
    auto at = zones::format_instant(when);
    ctx.db.prepare("UPDATE change_sets SET created_at = ?3 WHERE org_id = ?1 AND id = ?2")
        .bind_all(ctx.org.org_id, set_id, at)
        .run();
    ctx.db
        .prepare(
            "UPDATE audit_log SET created_at = ?3 WHERE org_id = ?1 AND write_id IN (SELECT "
            "write_id FROM change_set_writes WHERE org_id = ?1 AND set_id = ?2)")
        .bind_all(ctx.org.org_id, set_id, at)
        .run();
}

}  // namespace

void seed_demo_bulk_undo(SeedContext& ctx) {
    const auto& org = ctx.org.org_id;
    store::QuietWrites recorded(false);
    auto now = zones::now();
    std::vector<std::string> worked;
    for (const auto& s :
         store::shifts::starting_between(ctx.db, org, zones::format_instant(now - hours{24 * 8}),
                                         zones::format_instant(now - hours{24})))
        if (!s.series_id && s.status != "cancelled" && s.status != "draft" && !s.payroll_approved &&
            !s.billing_approved)
            worked.push_back(s.id);
    if (worked.size() < 4) return;
    seal(ctx);
    auto priya = member_of(ctx, ctx.org.scheduler_id, "scheduler", "Priya Shah");
    auto marcus = member_of(ctx, ctx.org.manager_id, "manager", "Marcus Reid");

    // Two days ago: billing approved too early for three of them, and undone by the manager.
    std::vector<std::string> early(worked.begin(), worked.begin() + 3);
    {
        store::ActingAs acting({priya.id, priya.full_name});
        store::refresh_transaction(ctx.db);
        auto set =
            bulk_changes::approve(ctx.db, priya, early, "billing", true, std::nullopt).take();
        seal(ctx);
        file_at(ctx, set, now - hours{50});
        store::ActingAs undoing({marcus.id, marcus.full_name});
        store::refresh_transaction(ctx.db);
        change_sets::undo_set(ctx.db, marcus, set).take();
        auto undone_at = zones::format_instant(now - hours{49});
        ctx.db.prepare("UPDATE change_sets SET undone_at = ?3 WHERE org_id = ?1 AND id = ?2")
            .bind_all(org, set, undone_at)
            .run();
        ctx.db.prepare("UPDATE audit_log SET created_at = ?3 WHERE org_id = ?1 AND write_id = ?2")
            .bind_all(org, store::current_write_id(), undone_at)
            .run();
        seal(ctx);
    }
    // Yesterday: last week's worked shifts approved for payroll, one action of the list.
    {
        store::ActingAs acting({priya.id, priya.full_name});
        store::refresh_transaction(ctx.db);
        auto set =
            bulk_changes::approve(ctx.db, priya, worked, "payroll", true, std::nullopt).take();
        seal(ctx);
        file_at(ctx, set, now - hours{20} - minutes{17});
    }
    store::refresh_transaction(ctx.db);
}

}  // namespace rotaly::demo
