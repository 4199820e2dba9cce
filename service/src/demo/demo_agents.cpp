// The demo's office agents: Shift Filler working live, one week ahead, with a fortnight of runs
// the planner really made (a preview, a completed run with one change the owner undid, a run
// the owner stopped by switching it off, runs that had nothing to do), and Request Desk
// hired in preview.

#include "demo/seed.hpp"
#include "domain/agents.hpp"
#include "domain/permissions.hpp"
#include "store/actor.hpp"
#include "store/agents_store.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

Member owner_of(SeedContext& ctx) {
    Member m;
    m.id = ctx.org.owner_id;
    m.org_id = ctx.org.org_id;
    m.role = "owner";
    m.full_name = "Owner";
    auto st = ctx.db.prepare("SELECT full_name FROM users WHERE org_id = ?1 AND id = ?2");
    st.bind_all(ctx.org.org_id, ctx.org.owner_id);
    if (st.step()) m.full_name = st.text(0);
    for (const auto& p : permissions::catalogue()) m.permissions.insert(std::string(p.key));
    return m;
}

// Runs the agent now on the seed's connection and files the run `days_ago` days back.
std::string run_at(SeedContext& ctx, const Member& owner, const std::string& agent_id, bool dry_run,
                   const std::string& trigger, double days_ago) {
    auto id =
        agents::store_run(ctx.db, ctx.org.org_id, agent_id, dry_run, trigger,
                          trigger == "manual" ? std::optional<std::string>(owner.id) : std::nullopt)
            .take();
    agents::execute(ctx.db, ctx.org.org_id, id);
    store::refresh_transaction(ctx.db);
    auto start = now() - std::chrono::minutes(static_cast<long>(days_ago * 24 * 60));
    store::agents::move_run(ctx.db, ctx.org.org_id, id, format_instant(start),
                            format_instant(start + std::chrono::seconds(3)));
    return id;
}

}  // namespace

void seed_demo_agents(SeedContext& ctx) {
    auto owner = owner_of(ctx);
    store::ActingAs acting({owner.id, owner.full_name});
    store::refresh_transaction(ctx.db);
    const auto& org = ctx.org.org_id;

    auto filler = agents::hire(ctx.db, owner, "shift_filler").take();
    // It looks one week ahead. First a look at what it would do, then live.
    agents::update(ctx.db, owner, filler.id, {{"horizon_days", 7}}).take();
    run_at(ctx, owner, filler.id, true, "manual", 13.2);
    agents::update(ctx.db, owner, filler.id, {{"dry_run", false}}).take();
    auto completed = run_at(ctx, owner, filler.id, false, "manual", 12.9);
    for (double day : {10.7, 9.6, 8.5, 7.4, 6.3, 5.2, 4.1, 3.0, 1.9, 0.8})
        run_at(ctx, owner, filler.id, false, "scheduled", day);
    // The owner took one of its assignments back...
    for (const auto& a : store::agents::actions_of(ctx.db, org, completed))
        if (a.outcome == "ok" && a.undoable && a.tool == "assign_staff") {
            if (agents::revert_action(ctx.db, owner, filler.id, a.id)) break;
        }
    // ...and switched it off while a run was about to fill that shift again (filed between
    // the others), then on again.
    {
        auto id =
            agents::store_run(ctx.db, org, filler.id, false, "scheduled", std::nullopt).take();
        agents::pause(ctx.db, owner, filler.id, true).take();
        agents::execute(ctx.db, org, id);
        store::refresh_transaction(ctx.db);
        auto start = now() - std::chrono::hours(11 * 24 + 5);
        store::agents::move_run(ctx.db, org, id, format_instant(start),
                                format_instant(start + std::chrono::seconds(2)));
        agents::pause(ctx.db, owner, filler.id, false).take();
    }

    auto desk = agents::hire(ctx.db, owner, "request_desk").take();
    run_at(ctx, owner, desk.id, true, "manual", 0.3);

    // Their next turns lie ahead.
    for (const auto& id : {filler.id, desk.id}) {
        auto a = store::agents::find(ctx.db, org, id);
        if (!a) continue;
        a->next_run_at = format_instant(now() + std::chrono::minutes(a->interval_minutes));
        a->last_run_at = store::agents::runs_of(ctx.db, org, id).front().started_at;
        store::agents::update(ctx.db, *a, now_iso());
    }
}

}  // namespace rotaly::demo
