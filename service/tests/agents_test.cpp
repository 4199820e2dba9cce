// Office agents against a real service: hiring and settings, the planner's runs (limits,
// grants, cut-offs, preview, back-off, stopping, restarts), undo with its conflicts, and
// tenancy of every agent route.

#include "domain/agents.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "shift_test_support.hpp"
#include "store/agents_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;

// This fixture never points a type at an endpoint, yet its shift_filler runs still assign and
// offer shifts without any scripted model.
class AgentsTest : public ShiftServiceTest {
  protected:
    // Answers an empty id when the hire fails, after the status check records the failure.
    std::string hire(const std::string& code = "shift_filler") {
        auto r = post("/api/agents/hire", {{"agent_type_code", code}}, owner);
        EXPECT_EQ(r.status, 200) << r;
        return r.data.value("id", "");
    }
    // New hires start in preview, so tests call this before a run that should write.
    void go_live(const std::string& agent) {
        ASSERT_EQ(put("/api/agents/" + agent, {{"dry_run", false}}, owner).status, 200);
    }
    // Starts a run by hand, waits for it and answers its detail.
    json run(const std::string& agent, bool dry_run = false) {
        // The run goes on in the background. Waiting for runs before reading the detail makes its
        // status and actions final.
        auto r = post("/api/agents/" + agent + "/run", {{"dry_run", dry_run}}, owner);
        EXPECT_EQ(r.status, 200) << r;
        agents::wait_for_runs();
        return detail(agent, r.data.value("id", ""));
    }
    // The run detail with its steps and actions, as the owner sees it.
    json detail(const std::string& agent, const std::string& run_id) {
        auto d = get("/api/agents/" + agent + "/runs/" + run_id, owner);
        EXPECT_EQ(d.status, 200) << d;
        return d.data;
    }
    // A shift starting `days` days from today (UTC) at `hour`, lasting `length` hours.
    std::string shift_in(int days, int hour = 10, int length = 2) {
        // Midnight comes from UTC now, so shift_in(3) is always three calendar days ahead at
        // 10:00, whatever hour the test runs.
        auto midnight = date::floor<date::days>(now());
        auto start = midnight + date::days(days) + hours(hour);
        return shift(at(start), at(start + hours(length)))["id"].get<std::string>();
    }
    // Sorted by staff id, so comparisons involving several staff do not depend on row order.
    std::vector<std::string> assigned(const std::string& shift_id) {
        auto db = app().pool().acquire();
        auto st = db->prepare(
            "SELECT staff_id FROM shift_assignments WHERE shift_id = ?1 ORDER BY staff_id");
        st.bind_all(shift_id);
        std::vector<std::string> out;
        while (st.step()) out.push_back(st.text(0));
        return out;
    }
    // For queries with one bound parameter that yield a row, such as COUNT(*); only the first
    // column of the first row is read.
    std::int64_t count(const std::string& sql, const std::string& arg) {
        auto db = app().pool().acquire();
        auto st = db->prepare(sql);
        st.bind_all(arg);
        st.step();
        return st.integer(0);
    }
    // Actions of one tool, in the order the run recorded them.
    static std::vector<json> of_tool(const json& run, const std::string& tool) {
        std::vector<json> out;
        for (const auto& a : run["actions"])
            if (a["tool"] == tool) out.push_back(a);
        return out;
    }
    // Write actions only, in recorded order; reads such as listings are left out.
    static std::vector<json> writes(const json& run) {
        std::vector<json> out;
        for (const auto& a : run["actions"])
            if (agents::find_tool(a["tool"])->is_write) out.push_back(a);
        return out;
    }
};

TEST_F(AgentsTest, hiring_starts_in_preview_and_refuses_a_second_working_agent) {
    auto catalog = get("/api/agents/catalog", owner);
    ASSERT_EQ(catalog.status, 200) << catalog;
    std::vector<std::string> codes;
    for (const auto& t : catalog.data) codes.push_back(t["code"].get<std::string>());
    // The catalogue lists the types in a fixed order, including one that is only announced and
    // cannot be hired.
    EXPECT_EQ(codes, (std::vector<std::string>{"shift_filler", "request_desk", "payroll_prep"}));
    EXPECT_FALSE(catalog.data[2]["active"].get<bool>());

    auto id = hire();
    auto a = get("/api/agents/" + id, owner).data;
    // A new hire is enabled but in preview. It runs every 60 minutes over a 14-day horizon, may
    // use every tool its type offers, and takes its type's name.
    EXPECT_TRUE(a["dry_run"].get<bool>());
    EXPECT_TRUE(a["enabled"].get<bool>());
    EXPECT_EQ(a["status"], "active");
    EXPECT_EQ(a["interval_minutes"], 60);
    EXPECT_EQ(a["horizon_days"], 14);
    EXPECT_EQ(a["allowed_tools"], a["available_tools"]);
    EXPECT_EQ(a["name"], "Shift Filler");

    struct Case {
        const char* label;
        std::string code;
        int status;
    } cases[] = {{"already hired", "shift_filler", 409},
                 {"announced only", "payroll_prep", 409},
                 {"unknown", "night_owl", 404}};
    // Each of these is refused with the status given, and none adds an agent: a second hire of a
    // type already working, a hire of an inactive type, and an unknown code.
    for (const auto& c : cases)
        EXPECT_EQ(post("/api/agents/hire", {{"agent_type_code", c.code}}, owner).status, c.status)
            << c.label;
    EXPECT_EQ(get("/api/agents", owner).data.size(), 1u);

    // Once canceled it may be hired again; the old one stays with its history.
    ASSERT_EQ(post("/api/agents/" + id + "/cancel", json::object(), owner).status, 204);
    // A canceled agent refuses runs, even previews.
    EXPECT_EQ(post("/api/agents/" + id + "/run", {{"dry_run", true}}, owner).status, 409);
    // The new hire gets a new id. The canceled agent stays in the list, ahead of it.
    auto again = hire();
    EXPECT_NE(again, id);
    auto list = get("/api/agents", owner).data;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["status"], "canceled");
    EXPECT_EQ(list[1]["status"], "active");
}

TEST_F(AgentsTest, settings_take_one_valid_field_at_a_time) {
    auto id = hire();
    std::string many_e;
    for (int i = 0; i < 4000; ++i) many_e += "\xC3\xA9";  // 4,000 characters, 8,000 bytes
    // A body must hold exactly one known field; two fields, none, or an unknown one are all
    // refused alike. Intervals of 4 and 10081 and horizons of 0 and 91 are out of range, while 45
    // is accepted. The instruction limit counts characters: 4,000 two-byte characters pass and one
    // more fails. approve_claim belongs to the desk type, so here it is refused like fly, and the
    // error names only those two.
    struct Case {
        const char* label;
        json body;
        int status;
        std::string error_has;
    } cases[] = {
        {"two fields", {{"dry_run", false}, {"horizon_days", 7}}, 400, "exactly one"},
        {"no field", json::object(), 400, "exactly one"},
        {"unknown field", {{"name", "X"}}, 400, "exactly one"},
        {"interval too short", {{"interval_minutes", 4}}, 400, "interval_minutes"},
        {"interval too long", {{"interval_minutes", 10081}}, 400, "interval_minutes"},
        {"interval not whole", {{"interval_minutes", 30.5}}, 400, "interval_minutes"},
        {"horizon zero", {{"horizon_days", 0}}, 400, "horizon_days"},
        {"horizon too far", {{"horizon_days", 91}}, 400, "horizon_days"},
        {"instructions too long", {{"instructions", many_e + "x"}}, 400, "4,000"},
        {"unknown tools named",
         {{"allowed_tools", {"assign_staff", "approve_claim", "fly"}}},
         400,
         "approve_claim, fly"},
        {"dry_run as text", {{"dry_run", "no"}}, 400, "dry_run"},
        {"odd interval", {{"interval_minutes", 45}}, 200, ""},
        {"longest instructions", {{"instructions", many_e}}, 200, ""},
        {"fewer tools", {{"allowed_tools", {"list_unfilled_shifts", "assign_staff"}}}, 200, ""},
    };
    for (const auto& c : cases) {
        auto before = get("/api/agents/" + id, owner).data;
        auto r = put("/api/agents/" + id, c.body, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        if (c.status != 200) {
            EXPECT_NE(r.error().find(c.error_has), std::string::npos) << c.label << ": " << r;
            // A refused change is checked against the whole agent read before it, so nothing
            // partial may be stored.
            EXPECT_EQ(get("/api/agents/" + id, owner).data, before) << c.label << " stored";
        }
    }
    // Accepted changes stick: the last interval and tool list sent are the ones kept.
    auto a = get("/api/agents/" + id, owner).data;
    EXPECT_EQ(a["interval_minutes"], 45);
    EXPECT_EQ(a["allowed_tools"], json({"list_unfilled_shifts", "assign_staff"}));
}

TEST_F(AgentsTest, preview_records_exactly_the_changes_a_live_run_then_makes) {
    auto ann = make_staff(owner, "Ann Able");
    auto bob = make_staff(owner, "Bob Baker");
    // Three overlapping shifts: the second sees Ann on the first, the third sees both.
    auto midnight = date::floor<date::days>(now());
    // Starts m minutes after 9:00 on day 2 and lasts two hours, giving 9:00–11:00, 9:30–11:30 and
    // 10:00–12:00, each overlapping the others.
    auto overlapping = [&](int minutes) {
        auto start = midnight + date::days(2) + hours(9) + std::chrono::minutes(minutes);
        return shift(at(start), at(start + hours(2)))["id"].get<std::string>();
    };
    auto first = overlapping(0);
    auto second = overlapping(30);
    auto third = overlapping(60);
    auto id = hire();

    // The preview records three would-be writes, each skipped and none undoable, and assigns
    // nobody.
    auto preview = run(id, true);
    EXPECT_EQ(preview["status"], "completed") << preview;
    EXPECT_TRUE(preview["dry_run"].get<bool>());
    auto would = writes(preview);
    ASSERT_EQ(would.size(), 3u) << preview;
    for (const auto& a : would) {
        EXPECT_EQ(a["outcome"], "skipped");
        EXPECT_FALSE(a["undo"].get<bool>());
    }
    for (const auto& s : {first, second, third}) EXPECT_TRUE(assigned(s).empty());

    go_live(id);
    auto live = run(id, false);
    EXPECT_EQ(live["status"], "completed") << live;
    auto made = writes(live);
    // The live run makes the same writes in the same order, with identical tool, input,
    // description and changes.
    ASSERT_EQ(made.size(), would.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]["outcome"], "ok");
        EXPECT_EQ(made[i]["tool"], would[i]["tool"]);
        EXPECT_EQ(made[i]["input"], would[i]["input"]);
        EXPECT_EQ(made[i]["description"], would[i]["description"]);
        EXPECT_EQ(made[i]["changes"], would[i]["changes"]);
    }
    // Shifts are taken by start, candidates by score then name, skipping conflicts.
    EXPECT_EQ(assigned(first), std::vector<std::string>{ann});
    // The second shift overlaps the first, so it goes to the other staff member. The third
    // overlaps both, so nobody is free and it is offered for pickup instead.
    EXPECT_EQ(assigned(second), std::vector<std::string>{bob});
    EXPECT_TRUE(assigned(third).empty());
    EXPECT_EQ(made[2]["tool"], "open_shift_for_pickup");
    EXPECT_EQ(made[0]["description"].get<std::string>().rfind("Assign Ann Able to ", 0), 0u)
        << made[0];
    // The change record holds the shift's assigned list before and after: empty, then the one id.
    EXPECT_EQ(made[0]["changes"][0]["before"]["assigned"], json::array());
    EXPECT_EQ(made[0]["changes"][0]["after"]["assigned"], json({ann}));
}

TEST_F(AgentsTest, the_twenty_first_change_is_capped_and_the_run_stops_early) {
    make_staff(owner, "Ann Able");
    // Three one-hour shifts a day over days 1 to 8, 22 in all, none overlapping, so one person
    // could fill them all.
    for (int i = 0; i < 22; ++i) shift_in(1 + i / 3, 8 + (i % 3) * 2, 1);
    auto id = hire();
    go_live(id);
    auto r = run(id);
    EXPECT_EQ(r["status"], "aborted") << r;
    auto made = writes(r);
    // Only the first 20 assignments are made. The 21st is recorded as capped and stops the run, so
    // the organisation ends with exactly 20 assignment rows.
    ASSERT_EQ(made.size(), 21u) << r;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(made[i]["outcome"], "ok") << i;
    EXPECT_EQ(made[20]["outcome"], "capped");
    EXPECT_NE(r["summary"].get<std::string>().find("limit of 20 changes"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shift_assignments WHERE org_id = ?1", owner.org_id), 20);
}

TEST_F(AgentsTest, a_grant_taken_from_schedulers_is_denied_to_the_agent) {
    struct Case {
        const char* label;
        const char* permission;
        bool with_staff;
        const char* tool;
    } cases[] = {{"assigning", "shifts.reassign", true, "assign_staff"},
                 {"offering for pickup", "shifts.edit", false, "open_shift_for_pickup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own organisation, whose name and email are built from the case so
        // that they differ.
        auto org =
            register_org(std::string("Org ") + c.permission, std::string(c.tool) + "@x.test");
        // Only the assigning case has staff. With nobody to assign, the run tries offering the
        // shift for pickup instead.
        if (c.with_staff) make_staff(org, "Ann Able");
        auto midnight = date::floor<date::days>(now());
        auto start = midnight + date::days(3) + hours(10);
        auto s =
            post("/api/shifts", {{"start_at", at(start)}, {"end_at", at(start + hours(2))}}, org);
        ASSERT_EQ(s.status, 201) << s;
        // Revoking the permission from the scheduler role is enough to deny the agent the matching
        // tool.
        ASSERT_EQ(
            put("/api/permissions/roles",
                {{"role", "scheduler"}, {"permission", c.permission}, {"granted", false}}, org)
                .status,
            200);
        auto hired = post("/api/agents/hire", {{"agent_type_code", "shift_filler"}}, org);
        auto id = hired.data.value("id", "");
        put("/api/agents/" + id, {{"dry_run", false}}, org);
        auto started = post("/api/agents/" + id + "/run", {{"dry_run", false}}, org);
        agents::wait_for_runs();
        auto r = get("/api/agents/" + id + "/runs/" + started.data.value("id", ""), org).data;
        // Exactly one attempt at the tool is recorded. It is denied, with an error naming the
        // permission and a summary naming the tool.
        auto tried = of_tool(r, c.tool);
        ASSERT_EQ(tried.size(), 1u) << r;
        EXPECT_EQ(tried[0]["outcome"], "denied");
        EXPECT_NE(tried[0]["error"].get<std::string>().find(c.permission), std::string::npos);
        EXPECT_NE(r["summary"].get<std::string>().find(std::string("Not allowed: ") + c.tool),
                  std::string::npos)
            << r["summary"];
        // The shift keeps no assignment and is not opened for pickup.
        const std::string shift_id = s.data["id"].get<std::string>();
        EXPECT_TRUE(assigned(shift_id).empty());
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM shifts WHERE id = ?1 AND open_for_pickup = 1", shift_id),
            0);
    }
}

TEST_F(AgentsTest, cut_offs_and_the_horizon_bind_the_agent) {
    make_staff(owner, "Ann Able");
    // 2880 minutes is the 48-hour reassign cut-off; the other policy fields are sent alongside it.
    ASSERT_EQ(put("/api/settings/shift-policy",
                  {{"cancel_cutoff_minutes", 0},
                   {"edit_cutoff_minutes", 0},
                   {"reassign_cutoff_minutes", 2880},
                   {"open_shift_auto_approve", false},
                   {"no_show_auto_flag", true},
                   {"no_show_grace_after_end_minutes", 15},
                   {"late_threshold_minutes", 10}},
                  owner)
                      .status /
                  100,
              2);
    // Day 1 at 10:00 is at most 34 hours away, well inside 48, while day 4 at 10:00 is at least 82
    // hours away.
    auto soon = shift_in(1);   // inside the 48-hour cut-off
    auto later = shift_in(4);  // outside it
    auto far = shift_in(20);   // beyond the 14-day horizon
    auto id = hire();
    go_live(id);
    auto r = run(id);
    EXPECT_EQ(r["status"], "completed") << r;
    EXPECT_TRUE(assigned(soon).empty());
    EXPECT_EQ(assigned(later).size(), 1u);
    EXPECT_TRUE(assigned(far).empty());
    // Some step of the run must mention the cut-off, so the shift left alone is explained.
    bool told = false;
    for (const auto& s : r["steps"])
        told = told || s["text"].get<std::string>().find("cut-off") != std::string::npos;
    EXPECT_TRUE(told) << r["steps"];

    // With only cut-off and far shifts left there is nothing to do: skipped, before any work.
    auto idle = run(id);
    // The second run finds only shifts inside the cut-off or beyond the horizon. It is skipped
    // with no actions.
    EXPECT_EQ(idle["status"], "skipped") << idle;
    EXPECT_TRUE(idle["actions"].empty());
    EXPECT_NE(idle["summary"].get<std::string>().find("Nothing to do"), std::string::npos);
}

TEST_F(AgentsTest, claimed_shifts_and_days_asked_off_are_left_to_people) {
    auto ann = make_staff(owner, "Ann Able");
    auto bob = make_staff(owner, "Bob Baker");
    auto asked_off = shift_in(3);
    auto claimed = shift_in(5);
    // The date of day 3, the same day the asked_off shift falls on.
    auto day =
        zones::format_date(date::year_month_day{date::floor<date::days>(now()) + date::days(3)});
    ASSERT_EQ(
        post("/api/time-off",
             {{"staff_id", ann}, {"start_date", day}, {"end_date", day}, {"kind", "vacation"}},
             owner)
                .status /
            100,
        2);
    // The claimed shift is published and opened for pickup before the other staff member claims
    // it.
    ASSERT_EQ(post("/api/shifts/" + claimed + "/publish", json::object(), owner).status / 100, 2);
    ASSERT_EQ(post("/api/shifts/" + claimed + "/open-for-pickup", {{"open", true}}, owner).status,
              200);
    auto claim = post("/api/claims", {{"staff_id", bob}, {"shift_id", claimed}}, owner);
    ASSERT_EQ(claim.status / 100, 2) << claim;
    auto id = hire();
    go_live(id);
    auto r = run(id);
    EXPECT_EQ(r["status"], "completed") << r;
    EXPECT_EQ(assigned(asked_off), std::vector<std::string>{bob});  // Ann asked for the day
    EXPECT_TRUE(assigned(claimed).empty());                         // Bob's claim decides it
    // Both choices are explained in the steps' text.
    std::string steps = r["steps"].dump();
    EXPECT_NE(steps.find("Ann Able (asked for time off)"), std::string::npos) << steps;
    EXPECT_NE(steps.find("left for the claim decision"), std::string::npos) << steps;
}

TEST_F(AgentsTest, nothing_to_do_is_skipped_with_the_reason) {
    auto id = hire();
    auto r = run(id);
    EXPECT_EQ(r["status"], "skipped");
    EXPECT_EQ(r["summary"], "No unfilled shifts in the next 14 days.");
    // Nothing was done: no iterations, no cost and no actions.
    EXPECT_EQ(r["iterations"], 0);
    EXPECT_EQ(r["cost_cents"], 0);
    EXPECT_TRUE(r["actions"].empty());
}

TEST_F(AgentsTest, repeated_failures_pause_the_agent_then_switch_it_off) {
    // The shift makes every run go as far as the model call; without it the run would be skipped.
    shift_in(1);
    auto id = hire();
    {
        // A type pointed at a model on this machine, which the outgoing-address rule refuses
        // here: with a shift to fill, every run fails.
        auto db = app().pool().acquire();
        db->prepare(
              "UPDATE agent_types SET base_url = 'http://127.0.0.1:9' WHERE code = "
              "'shift_filler'")
            .run();
    }
    // Each run fails. From the third failure the agent carries a pause-until time, and after the
    // fifth it is disabled; runs started by hand still go ahead while it is paused or off.
    for (int i = 1; i <= 5; ++i) {
        auto r = run(id);
        EXPECT_EQ(r["status"], "failed") << r;
        auto a = get("/api/agents/" + id, owner).data;
        EXPECT_EQ(a["consecutive_failures"], i);
        EXPECT_EQ(a["paused_until"].is_string(), i >= 3) << i;
        EXPECT_EQ(a["enabled"].get<bool>(), i < 5) << i;
        if (i == 3) {
            // Paused: the minute tick passes it by although its turn has come.
            auto db = app().pool().acquire();
            // Makes every agent due by giving it a turn far in the past.
            db->prepare("UPDATE agents SET next_run_at = '2000-01-01T00:00:00.000Z'").run();
            // start_due answers how many runs it started. The paused agent is passed over, so none
            // start.
            EXPECT_EQ(agents::start_due(*db, app().pool()), 0);
        }
    }
    // Two notifications titled with the type's name are recorded over the five failures.
    EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE org_id = ?1 AND title LIKE "
                    "'Shift Filler%'",
                    owner.org_id),
              2);
    // Switching it on again starts afresh.
    auto on = post("/api/agents/" + id + "/pause", {{"paused", false}}, owner).data;
    // Unpausing answers the agent, now enabled, with its failure count and pause cleared.
    EXPECT_TRUE(on["enabled"].get<bool>());
    EXPECT_EQ(on["consecutive_failures"], 0);
    EXPECT_TRUE(on["paused_until"].is_null());
}

TEST_F(AgentsTest, a_run_left_running_by_a_restart_becomes_failed) {
    auto id = hire();
    std::string run_id;
    {
        auto db = app().pool().acquire();
        // Creates a run record in the running state without executing it; take() yields the id.
        run_id = agents::store_run(*db, owner.org_id, id, true, "manual", std::nullopt).take();
    }
    EXPECT_EQ(get("/api/agents/" + id + "/runs", owner).data[0]["status"], "running");
    // While that run counts as running, another run is refused.
    EXPECT_EQ(post("/api/agents/" + id + "/run", {{"dry_run", true}}, owner).status, 409);
    { App restarted(app().config()); }
    // Building a second App on the same configuration runs its start-up, which marks the left-over
    // run failed. After that, runs are allowed again.
    auto runs = get("/api/agents/" + id + "/runs", owner).data;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["status"], "failed");
    EXPECT_EQ(runs[0]["summary"], "The service stopped while this run was under way.");
    EXPECT_EQ(post("/api/agents/" + id + "/run", {{"dry_run", true}}, owner).status, 200);
    // Waits so that the started preview does not outlive the test.
    agents::wait_for_runs();
}

TEST_F(AgentsTest, switching_off_stops_a_run_before_its_next_change) {
    make_staff(owner, "Ann Able");
    auto s = shift_in(3);
    auto id = hire();
    go_live(id);
    std::string run_id;
    {
        auto db = app().pool().acquire();
        // A live, manual run recorded against the owner, not yet executed.
        run_id = agents::store_run(*db, owner.org_id, id, false, "manual", owner.user_id).take();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Paused after the run exists but before it executes.
    ASSERT_EQ(post("/api/agents/" + id + "/pause", {{"paused", true}}, owner).status, 200);
    {
        auto db = app().pool().acquire();
        // Executes the run on this thread, so its outcome is stored when the call returns.
        agents::execute(*db, owner.org_id, run_id);
    }
    auto r = detail(id, run_id);
    EXPECT_EQ(r["status"], "aborted") << r;
    // The summary names the member who paused the agent.
    EXPECT_NE(r["summary"].get<std::string>().find("Stopped by Olive Owner"), std::string::npos);
    EXPECT_TRUE(assigned(s).empty());

    // A run started by hand while it is off still runs.
    auto manual = run(id);
    // A run started by hand while the agent is off completes and makes the assignment.
    EXPECT_EQ(manual["status"], "completed") << manual;
    EXPECT_EQ(assigned(s).size(), 1u);
}

TEST_F(AgentsTest, runs_start_only_when_allowed_and_the_tick_starts_due_agents) {
    auto id = hire();
    shift_in(3);
    // One connection is held for the whole test and used for direct writes alongside the API
    // calls.
    auto db = app().pool().acquire();
    // Due now: the tick starts it with the scheduled trigger and moves its turn on.
    db->prepare("UPDATE agents SET next_run_at = '2000-01-01T00:00:00.000Z'").run();
    // The tick starts this one agent and answers the count.
    EXPECT_EQ(agents::start_due(*db, app().pool()), 1);
    agents::wait_for_runs();
    auto runs = get("/api/agents/" + id + "/runs", owner).data;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["trigger"], "scheduled");
    // Both timestamps are strings in the service's format, compared here to show the next turn
    // lies after now.
    EXPECT_GT(get("/api/agents/" + id, owner).data["next_run_at"].get<std::string>(), at(now()));

    // Two runs under way service-wide refuse a third.
    auto other = register_org("Other Care", "owner@other.test");
    auto other_id =
        post("/api/agents/hire", {{"agent_type_code", "shift_filler"}}, other).data.value("id", "");
    auto desk =
        post("/api/agents/hire", {{"agent_type_code", "request_desk"}}, other).data.value("id", "");
    // Two runs recorded as running in another organisation fill the service-wide limit. The
    // owner's third run is refused although it belongs to a different tenant.
    agents::store_run(*db, other.org_id, other_id, true, "manual", std::nullopt).take();
    agents::store_run(*db, other.org_id, desk, true, "manual", std::nullopt).take();
    auto third = post("/api/agents/" + id + "/run", {{"dry_run", true}}, owner);
    EXPECT_EQ(third.status, 409) << third;
    // Marking every run failed frees the slots for the checks that follow.
    db->prepare("UPDATE agent_runs SET status = 'failed'").run();

    // A suspended organisation's agents never run, by hand or on the tick.
    db->prepare("UPDATE organisations SET status = 'suspended' WHERE id = ?1")
        .bind_all(owner.org_id)
        .run();
    db->prepare("UPDATE agents SET next_run_at = '2000-01-01T00:00:00.000Z' WHERE org_id = ?1")
        .bind_all(owner.org_id)
        .run();
    // For a suspended organisation the tick starts nothing, and storing a run fails.
    EXPECT_EQ(agents::start_due(*db, app().pool()), 0);
    EXPECT_EQ(agents::store_run(*db, owner.org_id, id, true, "manual", std::nullopt).ok(), false);

    // Nor do the agents of a type that is no longer hireable.
    db->prepare("UPDATE agent_types SET active = 0 WHERE code = 'shift_filler'").run();
    // Deactivating the type refuses runs of its agents, while their history stays readable.
    EXPECT_EQ(post("/api/agents/" + other_id + "/run", {{"dry_run", true}}, other).status, 409);
    EXPECT_EQ(get("/api/agents/" + other_id + "/runs", other).status, 200);
}

TEST_F(AgentsTest, the_operator_keeps_the_catalogue_with_fixed_codes_and_safe_key_names) {
    auto db = app().pool().acquire();
    // Reports which codes have a runtime and, for each code, its tools with their write flag.
    auto list = agents::admin_type_list(*db);
    EXPECT_EQ(list["runnable_codes"], json({"shift_filler", "request_desk"}));
    bool assign_writes = false;
    for (const auto& t : list["tools_by_code"]["shift_filler"])
        if (t["key"] == "assign_staff") assign_writes = t["is_write"].get<bool>();
    EXPECT_TRUE(assign_writes);

    // hired_count is sent but ignored, since a new type starts with zero hires. active is left
    // out, so the new type starts inactive.
    json base = {{"code", "rota_helper"},
                 {"name", "Rota Helper"},
                 {"provider", "openai"},
                 {"model", "gpt-4.1-mini"},
                 {"api_key_env", "OPENAI_API_KEY"},
                 {"max_iterations", 12},
                 {"enabled_tools", json::array()},
                 {"hired_count", 99}};
    // Refusals cover the code's form, key variables not ending in _API_KEY or carrying path
    // characters, zero steps, an unknown provider, and tools that belong to another code; each
    // error must name the field at fault.
    struct Case {
        const char* label;
        json change;
        std::string error_has;
    } refused[] = {
        {"code with capitals", {{"code", "Rota"}}, "code"},
        {"code too short", {{"code", "ab"}}, "code"},
        {"code with a dash", {{"code", "rota-helper"}}, "code"},
        {"key name of another variable", {{"api_key_env", "DATABASE_URL"}}, "_API_KEY"},
        {"key name with a path", {{"api_key_env", "../OPENAI_API_KEY"}}, "_API_KEY"},
        {"no steps", {{"max_iterations", 0}}, "max_iterations"},
        {"unknown provider", {{"provider", "acme"}}, "provider"},
        {"tools of another code", {{"enabled_tools", {"assign_staff"}}}, "assign_staff"},
    };
    for (const auto& c : refused) {
        // Each refused body is the valid base with a single change applied.
        json body = base;
        body.update(c.change);
        // An empty id creates a type; a type's id updates that type.
        auto r = agents::save_type(*db, "", body);
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_NE(r.error().message.find(c.error_has), std::string::npos)
            << c.label << ": " << r.error().message;
    }
    auto made = agents::save_type(*db, "", base).take();
    EXPECT_EQ(made.hired_count, 0);
    EXPECT_FALSE(made.active);
    // Saving the same code again is a conflict. Giving an existing type a different code is
    // invalid.
    EXPECT_EQ(agents::save_type(*db, "", base).error().kind, ErrorKind::conflict);
    json renamed = base;
    renamed["code"] = "rota_helper_two";
    EXPECT_EQ(agents::save_type(*db, made.id, renamed).error().kind, ErrorKind::invalid);
    // Hireable, it shows without a runtime; hired, its runs fail instead of pretending.
    base["active"] = true;
    // Once activated, the type can be hired although its code has no runtime, and a run of it
    // fails.
    agents::save_type(*db, made.id, base).take();
    auto hired = post("/api/agents/hire", {{"agent_type_code", "rota_helper"}}, owner);
    ASSERT_EQ(hired.status, 200) << hired;
    auto r = run(hired.data["id"].get<std::string>(), true);
    EXPECT_EQ(r["status"], "failed");

    // Delisting takes the type out of every catalogue and refuses new hires and runs.
    auto filler = store::agents::type_by_code(*db, "shift_filler");
    auto agent = hire();
    // Delisting removes the type from the catalogue, so a hire now answers 404 rather than 409.
    // The existing agent's runs are refused, but its history stays readable.
    ASSERT_TRUE(agents::delist_type(*db, filler->id).ok());
    auto codes = get("/api/agents/catalog", owner).data.dump();
    EXPECT_EQ(codes.find("shift_filler"), std::string::npos);
    EXPECT_EQ(post("/api/agents/hire", {{"agent_type_code", "shift_filler"}}, owner).status, 404);
    EXPECT_EQ(post("/api/agents/" + agent + "/run", {{"dry_run", true}}, owner).status, 409);
    EXPECT_EQ(get("/api/agents/" + agent + "/runs", owner).status, 200);
    // Runs across organisations, each with its organisation's name and type code. The new type's
    // failed run is the only run made in this test.
    auto runs = agents::admin_runs(*db, 25);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0]["org_name"], "Acme Care");
    EXPECT_EQ(runs[0]["agent_code"], "rota_helper");
}

// ---- Undo ----

class AgentUndoTest : public AgentsTest {
  protected:
    // A live run that assigns Ann to one shift; answers the action.
    json assign_by_agent() {
        // Fills the fixture's fields as it goes, for revert() and the tests to use. The shift is
        // on day 5, inside the default horizon.
        ann = make_staff(owner, "Ann Able");
        shift_id = shift_in(5);
        agent = hire();
        go_live(agent);
        auto r = run(agent);
        auto made = of_tool(r, "assign_staff");
        EXPECT_EQ(made.size(), 1u) << r;
        run_id = r["id"].get<std::string>();
        // Answers null JSON when no assignment was made; the check above records that failure.
        return made.empty() ? json() : made[0];
    }
    // Undoes one action through the agent that made it.
    Response revert(const json& action) {
        return post(
            "/api/agents/" + agent + "/actions/" + action["id"].get<std::string>() + "/revert",
            json::object(), owner);
    }
    std::string ann, shift_id, agent, run_id;
};

TEST_F(AgentUndoTest, undoing_an_action_restores_it_as_the_undoing_person) {
    auto action = assign_by_agent();
    ASSERT_EQ(assigned(shift_id), std::vector<std::string>{ann});
    auto r = revert(action);
    EXPECT_EQ(r.status, 204) << r;
    EXPECT_TRUE(assigned(shift_id).empty());
    // The undone action carries a reverted_at time and can no longer be undone.
    auto after = detail(agent, run_id);
    auto undone = of_tool(after, "assign_staff")[0];
    EXPECT_TRUE(undone["reverted_at"].is_string());
    EXPECT_FALSE(undone["undo"].get<bool>());
    // The agent's change is the type's; the undo is the owner's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE record_id = ?1 AND actor_name = "
                    "'Shift Filler' AND actor_id IS NULL",
                    shift_id),
              1);
    // Excluding the creation entry leaves exactly the undo under the owner's name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE record_id = ?1 AND actor_name = "
                    "'Olive Owner' AND action <> 'created'",
                    shift_id),
              1);
    // A second undo, a read action and a run already undone are refused.
    EXPECT_EQ(revert(action).status, 409);
    EXPECT_EQ(revert(of_tool(after, "list_unfilled_shifts")[0]).status, 409);
    EXPECT_EQ(
        post("/api/agents/" + agent + "/runs/" + run_id + "/revert", json::object(), owner).status,
        409);
    // A preview's actions are never undone.
    auto preview = run(agent, true);
    for (const auto& a : writes(preview)) EXPECT_EQ(revert(a).status, 409);
}

TEST_F(AgentUndoTest, a_record_touched_since_refuses_the_undo_and_changes_nothing) {
    // Edits only the notes, sending the shift's current start and end back unchanged.
    auto put_notes = [this](const std::string& notes) {
        auto s = get("/api/shifts/" + shift_id, owner).data;
        auto r =
            put("/api/shifts/" + shift_id,
                {{"start_at", s["start_at"]}, {"end_at", s["end_at"]}, {"notes", notes}}, owner);
        ASSERT_EQ(r.status / 100, 2) << r;
    };
    // Each case touches the shift after the agent's change in a different way. The refusal must
    // name the shift and what happened to it.
    struct Case {
        const char* label;
        std::function<void()> touch;
        const char* named;
    } cases[] = {
        {"edited", [&] { put_notes("Bring the hoist"); }, "updated"},
        {"edited back to its old value",
         [&] {
             // Setting the notes and clearing them again still refuses the undo: the record was
             // touched, even though its values end where they began.
             put_notes("Bring the hoist");
             put_notes("");
         },
         "updated"},
        {"unassigned",
         [this] {
             ASSERT_EQ(del("/api/shifts/" + shift_id + "/assignments/" + ann, owner).status, 204);
         },
         "Olive Owner"},
        {"cancelled",
         [this] {
             ASSERT_EQ(del("/api/shifts/" + shift_id, owner, json{{"mode", "cancel"}}).status, 204);
         },
         "cancelled"},
        {"deleted",
         [this] {
             ASSERT_EQ(del("/api/shifts/" + shift_id, owner, json{{"mode", "delete"}}).status, 204);
         },
         "deleted"},
        {"clocked",
         [this] {
             // A clock-in is written straight into the table, bypassing the API.
             sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, "
                 "occurred_at, created_at) VALUES (?1, ?2, ?3, ?4, 'clock_in', ?5, ?5)",
                 new_id(), owner.org_id, shift_id, ann, now_iso());
         },
         "clocked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Tearing down and setting up again gives every case a fresh service, so each can hire a
        // new agent and make a fresh change.
        TearDown();
        SetUp();
        auto action = assign_by_agent();
        c.touch();
        auto before_undo = assigned(shift_id);
        auto r = revert(action);
        EXPECT_EQ(r.status, 409) << r;
        EXPECT_NE(r.error().find("The shift"), std::string::npos) << r;
        EXPECT_NE(r.error().find(c.named), std::string::npos) << r;
        // A refused undo changes nothing: the assignment stays as the touch left it, and the
        // action stays not reverted.
        EXPECT_EQ(assigned(shift_id), before_undo);
        EXPECT_TRUE(of_tool(detail(agent, run_id), "assign_staff")[0]["reverted_at"].is_null());
    }
}

TEST_F(AgentUndoTest, a_reversed_decision_is_withdrawn_and_a_later_decision_blocks_undo) {
    auto staff = make_staff(owner, "Tess Time");
    auto midnight = date::floor<date::days>(now());
    auto day = [&](int d) {
        return zones::format_date(date::year_month_day{midnight + date::days(d)});
    };
    auto ask = [&](int from, int to) {
        auto r = post("/api/time-off",
                      {{"staff_id", staff},
                       {"start_date", day(from)},
                       {"end_date", day(to)},
                       {"kind", "vacation"}},
                      owner);
        EXPECT_EQ(r.status / 100, 2) << r;
        return r.data.value("id", "");
    };
    auto first = ask(3, 4);
    auto second = ask(6, 6);
    agent = hire("request_desk");
    go_live(agent);
    auto r = run(agent);
    // This run approves both pending requests.
    ASSERT_EQ(of_tool(r, "approve_time_off").size(), 2u) << r;
    auto status_of = [&](const std::string& id) {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT status FROM time_off_requests WHERE id = ?1");
        st.bind_all(id);
        st.step();
        return st.text(0);
    };
    ASSERT_EQ(status_of(first), "approved");

    // The person withdraws the second: the run can no longer be undone as a whole.
    ASSERT_EQ(post("/api/time-off/" + second + "/cancel", json::object(), owner).status / 100, 2);
    auto blocked = post("/api/agents/" + agent + "/runs/" + r["id"].get<std::string>() + "/revert",
                        json::object(), owner);
    // Undoing a run is all or nothing. One decision that can no longer be reversed blocks it, and
    // the other decision stays approved.
    EXPECT_EQ(blocked.status, 409) << blocked;
    EXPECT_NE(blocked.error().find("Tess Time's time off"), std::string::npos) << blocked;
    EXPECT_EQ(status_of(first), "approved");

    // The first alone goes back to pending, and Tess hears the approval was withdrawn.
    auto approve_first = of_tool(r, "approve_time_off")[0];
    ASSERT_EQ(approve_first["input"]["time_off_id"], first);
    // Undoing just the first action returns that request to pending and sends the staff member one
    // notification.
    auto undone = post(
        "/api/agents/" + agent + "/actions/" + approve_first["id"].get<std::string>() + "/revert",
        json::object(), owner);
    EXPECT_EQ(undone.status, 204) << undone;
    EXPECT_EQ(status_of(first), "pending");
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_notifications WHERE staff_id = ?1 AND title = "
                    "'Decision withdrawn'",
                    staff),
              1);
}

TEST_F(AgentUndoTest, undoing_a_run_restores_every_change_in_one_go) {
    auto action = assign_by_agent();
    auto bea = make_staff(owner, "Bea Bright");
    // A second staff member and a later shift give the second run exactly one change of its own.
    auto second = shift_in(6);
    auto r = run(agent);
    ASSERT_EQ(writes(r).size(), 1u) << r;
    ASSERT_EQ(assigned(second).size(), 1u);
    // Undoing that run restores only its own change.
    auto undo = post("/api/agents/" + agent + "/runs/" + r["id"].get<std::string>() + "/revert",
                     json::object(), owner);
    EXPECT_EQ(undo.status, 204) << undo;
    EXPECT_TRUE(assigned(second).empty());
    EXPECT_EQ(assigned(shift_id), std::vector<std::string>{ann});  // the earlier run's stays
    (void)bea;
    (void)action;
}

// ---- Tenancy ----

TEST_F(AgentUndoTest, another_organisations_agents_runs_and_actions_are_not_found) {
    auto action = assign_by_agent();
    auto desk = hire("request_desk");
    auto other = register_org("Other Care", "owner@other.test");
    // The other organisation's own agent, used to reach this organisation's run and action through
    // paths it owns.
    auto other_agent =
        post("/api/agents/hire", {{"agent_type_code", "shift_filler"}}, other).data.value("id", "");
    const std::string action_id = action["id"].get<std::string>();
    // Every route answers 404 to a member of another organisation, even through that member's own
    // agent. Within one organisation, a run or action reached through an agent that did not make
    // it is also 404.
    struct Case {
        const char* label;
        std::string method, path;
        const Member* who;
    } cases[] = {
        {"detail", "GET", "/api/agents/" + agent, &other},
        {"settings", "PUT", "/api/agents/" + agent, &other},
        {"pause", "POST", "/api/agents/" + agent + "/pause", &other},
        {"cancel", "POST", "/api/agents/" + agent + "/cancel", &other},
        {"run", "POST", "/api/agents/" + agent + "/run", &other},
        {"runs", "GET", "/api/agents/" + agent + "/runs", &other},
        {"run detail", "GET", "/api/agents/" + agent + "/runs/" + run_id, &other},
        {"run via own agent", "GET", "/api/agents/" + other_agent + "/runs/" + run_id, &other},
        {"run undo", "POST", "/api/agents/" + other_agent + "/runs/" + run_id + "/revert", &other},
        {"action undo", "POST", "/api/agents/" + other_agent + "/actions/" + action_id + "/revert",
         &other},
        {"another agent's path", "POST",
         "/api/agents/" + desk + "/actions/" + action_id + "/revert", &owner},
        {"another agent's run", "GET", "/api/agents/" + desk + "/runs/" + run_id, &owner},
    };
    for (const auto& c : cases) {
        std::optional<json> body;
        // The PUT sends a horizon change and the POSTs send paused true, so any change that went
        // through would show in the checks below.
        if (c.method != "GET")
            body = c.method == "PUT" ? json{{"horizon_days", 7}} : json{{"paused", true}};
        auto r = call(c.method, c.path, body, c.who->token);
        EXPECT_EQ(r.status, 404) << c.label << ": " << r;
    }
    // None of the attempts changed the assignment, the horizon or the enabled flag.
    EXPECT_EQ(assigned(shift_id), std::vector<std::string>{ann});
    EXPECT_EQ(get("/api/agents/" + agent, owner).data["horizon_days"], 14);
    EXPECT_TRUE(get("/api/agents/" + agent, owner).data["enabled"].get<bool>());
    // A member without agents.manage is refused outright.
    auto scheduler = add_user(owner, "scheduler", "sched@acme.test");
    // A scheduler in the same organisation gets 403, not 404.
    EXPECT_EQ(get("/api/agents", scheduler).status, 403);
}

}  // namespace
}  // namespace rotaly::testing

namespace rotaly::testing {
namespace {

// Uses the plain service fixture, which seeds the demo organisation itself.
class AgentsDemoTest : public ServiceTest {};

TEST_F(AgentsDemoTest, the_demo_shows_a_fortnight_of_real_runs_and_a_preview) {
    // Answers the demo's members, including its owner.
    auto demo = seed_demo();
    auto agents_list = get("/api/agents", demo.owner).data;
    ASSERT_EQ(agents_list.size(), 2u) << agents_list;
    std::map<std::string, json> by_code;
    // Keyed by type code. The demo has a live shift_filler and a desk agent in preview.
    for (const auto& a : agents_list) by_code[a["agent_type_code"].get<std::string>()] = a;
    EXPECT_FALSE(by_code["shift_filler"]["dry_run"].get<bool>());
    EXPECT_TRUE(by_code["request_desk"]["dry_run"].get<bool>());

    const std::string filler = by_code["shift_filler"]["id"];
    auto runs = get("/api/agents/" + filler + "/runs", demo.owner).data;
    std::set<std::string> kinds;
    int undone = 0;
    // The run list is newest first, so its back is the oldest run and its front the newest.
    std::string oldest = runs.back()["started_at"], newest = runs.front()["started_at"];
    for (const auto& r : runs) {
        // Previews count as one kind; live runs count by their status.
        kinds.insert(r["dry_run"].get<bool>() ? "preview" : r["status"].get<std::string>());
        auto d = get("/api/agents/" + filler + "/runs/" + r["id"].get<std::string>(), demo.owner);
        // reverted_at is a string only on undone actions.
        for (const auto& a : d.data["actions"]) undone += a["reverted_at"].is_string();
    }
    for (const char* k : {"preview", "completed", "aborted", "skipped"})
        EXPECT_TRUE(kinds.count(k)) << k << " in " << runs;
    EXPECT_EQ(undone, 1);
    // The filler's runs span from more than 12 days ago to within the last 2 days.
    EXPECT_LT(oldest, zones::format_instant(zones::now() - date::days(12)));
    EXPECT_GT(newest, zones::format_instant(zones::now() - date::days(2)));

    const std::string desk = by_code["request_desk"]["id"];
    auto desk_runs = get("/api/agents/" + desk + "/runs", demo.owner).data;
    // The desk has a single preview run that recorded actions.
    ASSERT_EQ(desk_runs.size(), 1u);
    auto d =
        get("/api/agents/" + desk + "/runs/" + desk_runs[0]["id"].get<std::string>(), demo.owner)
            .data;
    EXPECT_TRUE(d["dry_run"].get<bool>());
    EXPECT_FALSE(d["actions"].empty()) << d;
}

}  // namespace
}  // namespace rotaly::testing
