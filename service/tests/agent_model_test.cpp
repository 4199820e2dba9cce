// Agents whose type runs on a model, against a scripted chat-completions endpoint on
// loopback: what the model is sent, what the run records (tokens, cost, steps), every limit,
// failures and back-off, tools not offered, preview against live, and the key kept out of
// every answer.

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "domain/agents.hpp"
#include "shift_test_support.hpp"
#include "support/fake_chat.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;

// The environment variable that the type's api_key_env column names. SetUp sets it before each
// test and TearDown removes it. The failure test removes it early to show that a run which cannot
// find its key fails without calling the model.
constexpr const char* kKeyVariable = "ROTALY_TEST_MODEL_API_KEY";
// A test value placed in that variable. The first test expects it verbatim as the bearer token the
// fake receives, and several tests search agent-route response bodies for it and expect no match.
constexpr const char* kKey = "sk-test-7f3a9c1e5b2d4086";

// Each test starts with the key variable set and the shift_filler type pointed at this fixture's
// fake chat server with the default limits. A hire() is then ready to run against whatever script
// the test loads.
class AgentModelTest : public ShiftServiceTest {
  protected:
    // Lets the service reach the fake endpoint on loopback. AgentsTest does not override this, and
    // its failure test relies on a loopback base_url making every run fail.
    void configure(Config& config) override { config.allow_private_targets = true; }
    // The base set-up must come first, because model_type writes to agent_types and needs the
    // service and its database in place. The key is set before any run could read it.
    void SetUp() override {
        ShiftServiceTest::SetUp();
        ::setenv(kKeyVariable, kKey, 1);
        model_type({});
    }
    // Waits for background runs before removing the key and the service. Otherwise a run still in
    // flight could lose its key midway or outlive the database it writes to.
    void TearDown() override {
        agents::wait_for_runs();
        ::unsetenv(kKeyVariable);
        ShiftServiceTest::TearDown();
    }
    // Points the Shift Filler type at the fake model, with limits as given.
    struct Limits {
        // Defaults written into max_iterations, max_tokens_run and max_seconds_run: 12 model
        // turns, 60,000 tokens and 60 seconds per run.
        int steps = 12;
        int tokens = 60000;
        int seconds = 60;
    };
    // Rewrites the agent_types row for the code, binding ?1 to ?6 in the order given below. The
    // limit test calls it before each hire so that every case runs under its own limits.
    void model_type(Limits l, const std::string& code = "shift_filler") {
        sql("UPDATE agent_types SET provider = 'openai', model = 'test-model', base_url = ?1, "
            "api_key_env = ?2, system_prompt = 'Fill shifts fairly.', max_iterations = ?3, "
            "max_tokens_run = ?4, max_seconds_run = ?5 WHERE code = ?6",
            chat.base_url(), std::string(kKeyVariable), l.steps, l.tokens, l.seconds, code);
    }
    // A hired agent starts in preview, so a live agent needs the second call, which sets dry_run
    // to false. If the hire fails, the answered id is empty.
    std::string hire(bool live = true, const std::string& code = "shift_filler") {
        auto r = post("/api/agents/hire", {{"agent_type_code", code}}, owner);
        EXPECT_EQ(r.status, 200) << r;
        auto id = r.data.value("id", "");
        if (live) EXPECT_EQ(put("/api/agents/" + id, {{"dry_run", false}}, owner).status, 200);
        return id;
    }
    // Starting a run answers at once with its id while the run goes on in the background. The
    // detail is read only after wait_for_runs, so it holds the final status, tokens, steps and
    // actions.
    json run(const std::string& agent, bool dry_run = false) {
        auto r = post("/api/agents/" + agent + "/run", {{"dry_run", dry_run}}, owner);
        EXPECT_EQ(r.status, 200) << r;
        agents::wait_for_runs();
        auto d = get("/api/agents/" + agent + "/runs/" + r.data.value("id", ""), owner);
        EXPECT_EQ(d.status, 200) << d;
        return d.data;
    }
    // Counts from today's UTC midnight rather than from now. For example, shift_in(2) with the
    // defaults runs from 10:00 to 12:00 the day after tomorrow, whatever time the test runs.
    std::string shift_in(int days, int hour = 10, int length = 2) {
        auto midnight = date::floor<date::days>(now());
        auto start = midnight + date::days(days) + hours(hour);
        return shift(at(start), at(start + hours(length)))["id"].get<std::string>();
    }
    // Reads straight from the table rather than through the API, so it shows what a run really
    // wrote. Rows come in no set order; the callers only compare against at most one id.
    std::vector<std::string> assigned(const std::string& shift_id) {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT staff_id FROM shift_assignments WHERE shift_id = ?1");
        st.bind_all(shift_id);
        std::vector<std::string> out;
        while (st.step()) out.push_back(st.text(0));
        return out;
    }
    // Keeps, in recorded order, only actions whose tool the service knows and marks as writing. A
    // tool name the service does not know is dropped rather than counted.
    static std::vector<json> writes(const json& run) {
        std::vector<json> out;
        for (const auto& a : run["actions"])
            if (auto t = agents::find_tool(a["tool"]); t && t->is_write) out.push_back(a);
        return out;
    }
    // Tool names in the order the request offered them. A request with no tools array gives an
    // empty list.
    static std::vector<std::string> tool_names(const json& request) {
        std::vector<std::string> out;
        for (const auto& t : request.value("tools", json::array()))
            out.push_back(t["function"]["name"].get<std::string>());
        return out;
    }
    // Searches the serialised JSON, so a match can sit at any depth, including inside strings that
    // themselves hold JSON.
    static bool has(const json& j, const std::string& text) {
        return j.dump().find(text) != std::string::npos;
    }

    // The scripted endpoint. script queues the replies handed out to incoming requests, received
    // lists the requests it got, and forget clears that list so counts start over.
    FakeChat chat;
};

TEST_F(AgentModelTest, the_model_gets_the_offered_tools_the_key_and_the_instructions) {
    auto ann = make_staff(owner, "Ann Able");
    auto near = shift_in(2);
    auto far = shift_in(30);
    auto id = hire();
    ASSERT_EQ(
        put("/api/agents/" + id, {{"instructions", "Prefer Ann for mornings."}}, owner).status,
        200);
    // The list is given in a different order from the one the model is later offered. This shows
    // that the offer follows the service's order, not the agent's.
    ASSERT_EQ(put("/api/agents/" + id,
                  {{"allowed_tools",
                    {"list_unfilled_shifts", "assign_staff", "finish", "recommend_staff"}}},
                  owner)
                  .status,
              200);
    // The three numbers after each call are the prompt tokens, completion tokens and cost the fake
    // reports for that turn. The totals asserted below are their sums, e.g. 1000 + 1200 + 1300 =
    // 3500 prompt tokens.
    chat.script({FakeChat::call("list_unfilled_shifts", json::object(), 1000, 50, 0.004),
                 FakeChat::calls({{"assign_staff", {{"shift_id", far}, {"staff_id", ann}}},
                                  {"assign_staff", {{"shift_id", near}, {"staff_id", ann}}}},
                                 1200, 80, 0.005),
                 FakeChat::call("finish", {{"summary", "Staffed one shift."}}, 1300, 30, 0.003)});
    auto r = run(id);
    EXPECT_EQ(r["status"], "completed") << r;
    // Only the near shift is staffed. The far one, 30 days out, lies past the default 14-day
    // horizon, so its assignment is refused while the other call in the same turn goes through.
    EXPECT_EQ(assigned(near), std::vector<std::string>{ann});
    EXPECT_TRUE(assigned(far).empty());

    auto got = chat.received();
    // One request per scripted reply. The finish call ends the run without a fourth request.
    ASSERT_EQ(got.size(), 3u);
    const auto& first = got[0];
    EXPECT_EQ(first.path, "/v1/chat/completions");
    // The bearer token comes from the variable the type names, read when the run calls the model;
    // the database row holds only the variable's name.
    EXPECT_EQ(first.authorization, std::string("Bearer ") + kKey);
    EXPECT_EQ(first.body["model"], "test-model");
    EXPECT_EQ(first.body["tool_choice"], "auto");
    // Offered: ticked on the agent and enabled on the type, in the service's order.
    EXPECT_EQ(tool_names(first.body),
              (std::vector<std::string>{"list_unfilled_shifts", "recommend_staff", "assign_staff",
                                        "finish"}));
    // Every offered tool must declare a strict schema that admits no extra properties.
    for (const auto& t : first.body["tools"]) {
        EXPECT_TRUE(t["function"]["strict"].get<bool>());
        EXPECT_FALSE(t["function"]["parameters"]["additionalProperties"].get<bool>());
    }
    // The system message comes first. It holds the type's prompt, the agent's instructions,
    // today's date in the zone (here UTC) and that zone's name in brackets.
    auto system = first.body["messages"][0];
    EXPECT_EQ(system["role"], "system");
    auto text = system["content"].get<std::string>();
    EXPECT_NE(text.find("Fill shifts fairly."), std::string::npos) << text;
    EXPECT_NE(text.find("Prefer Ann for mornings."), std::string::npos) << text;
    EXPECT_NE(text.find(zones::format_date(zones::local_date_of(zones::find_zone("UTC"), now()))),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(UTC)"), std::string::npos) << text;

    // The refusal of the shift beyond the horizon went back to the model as the tool result.
    const auto& third = got[2].body["messages"];
    // The third request carries the whole conversation so far. Its tool messages are the list
    // result followed by the two assignment results, in call order.
    std::vector<json> tool_results;
    for (const auto& m : third)
        if (m["role"] == "tool") tool_results.push_back(m);
    ASSERT_EQ(tool_results.size(), 3u);
    // The refusal is tied to its call through the id the fake gave that call.
    EXPECT_EQ(tool_results[1]["tool_call_id"], "call_1");
    EXPECT_TRUE(has(tool_results[1], "beyond the agent's horizon")) << tool_results[1];
    // The tool result content is JSON text inside the message, so its quotes appear escaped in the
    // dump that has() searches.
    EXPECT_TRUE(has(tool_results[2], "\\\"ok\\\":true")) << tool_results[2];
    EXPECT_TRUE(has(tool_results[0], near)) << tool_results[0];

    EXPECT_EQ(r["prompt_tokens"], 3500);
    // Completion tokens sum the same way: 50 + 80 + 30 = 160.
    EXPECT_EQ(r["completion_tokens"], 160);
    EXPECT_EQ(r["cost_cents"], 1);  // 0.012 reported, in cents, rounded
    // iterations counts model turns, three here.
    EXPECT_EQ(r["iterations"], 3);
    auto made = writes(r);
    // One write per assign_staff call, recorded in the model's call order: the refused far shift
    // first, then the near one.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]["outcome"], "error");
    EXPECT_EQ(made[1]["outcome"], "ok");
    // rfind from position 0 only tests for a prefix, so the description must start with the action
    // and the staff member's name.
    EXPECT_EQ(made[1]["description"].get<std::string>().rfind("Assign Ann Able to ", 0), 0u);
    int model_steps = 0;
    for (const auto& s : r["steps"]) model_steps += s["kind"] == "model";
    EXPECT_EQ(model_steps, 4) << r["steps"];  // three turns and the finish

    // The key is in no answer of the agent routes.
    EXPECT_FALSE(has(r, kKey));
    EXPECT_FALSE(has(get("/api/agents/" + id + "/runs", owner).data, kKey));
    EXPECT_FALSE(has(get("/api/agents/" + id, owner).data, kKey));
    EXPECT_FALSE(has(get("/api/agents", owner).data, kKey));
    EXPECT_FALSE(has(get("/api/agents/catalog", owner).data, kKey));
}

TEST_F(AgentModelTest, each_limit_stops_the_run_early) {
    make_staff(owner, "Ann Able");
    shift_in(1);
    struct Case {
        const char* label;
        Limits limits;
        std::vector<FakeChat::Reply> script;
        std::string summary_has;
        int turns;
    };
    // Each such turn reports 100 prompt and 20 completion tokens, 120 in all. That is under the
    // 200-token limit after one turn and over it at 240 after two, so the tokens case stops after
    // the second request.
    auto looking = FakeChat::call("list_unfilled_shifts", json::object(), 100, 20);
    auto slow = looking;
    // Waiting 2.5 seconds before answering outlasts the one-second time limit, so the time case
    // sends a single request.
    slow.wait = std::chrono::milliseconds(2500);
    std::vector<Case> cases = {
        {"steps", {2, 60000, 60}, {looking, looking, looking}, "limit of 2 steps", 2},
        {"tokens", {12, 200, 60}, {looking, looking, looking}, "limit of 200 tokens", 2},
        {"time", {12, 60000, 1}, {slow}, "time limit of 1 seconds", 1},
    };
    // The same type serves all three cases, so each case rewrites the limits and hires a fresh
    // agent. The steps case stops after two turns although three replies are scripted.
    for (auto& c : cases) {
        model_type(c.limits);
        auto id = hire();
        // Clears the requests recorded for the previous case, so the count below covers this case
        // alone.
        chat.forget();
        chat.script(c.script);
        auto r = run(id);
        EXPECT_EQ(r["status"], "aborted") << c.label << r;
        EXPECT_NE(r["summary"].get<std::string>().find(c.summary_has), std::string::npos)
            << c.label << r["summary"];
        EXPECT_EQ(chat.received().size(), static_cast<std::size_t>(c.turns)) << c.label;
        // Cancelling frees the type for the next case's hire, which would otherwise be refused as
        // a second working agent of the same type.
        ASSERT_EQ(post("/api/agents/" + id + "/cancel", json::object(), owner).status, 204);
    }
}

TEST_F(AgentModelTest, the_twenty_first_change_of_a_model_is_capped) {
    auto ann = make_staff(owner, "Ann Able");
    std::vector<std::pair<std::string, json>> calls;
    // Three one-hour shifts a day, at 8:00, 10:00 and 12:00, from day 1 to day 8, so none overlap
    // and one person can take them all. For example, i = 4 gives day 2 at 10:00. All 22 calls
    // arrive in a single turn.
    for (int i = 0; i < 22; ++i)
        calls.push_back(
            {"assign_staff",
             {{"shift_id", shift_in(1 + i / 3, 8 + (i % 3) * 2, 1)}, {"staff_id", ann}}});
    auto id = hire();
    chat.script({FakeChat::calls(calls)});
    auto r = run(id);
    EXPECT_EQ(r["status"], "aborted") << r;
    auto made = writes(r);
    // The 21st change is recorded as capped and the 22nd is not recorded at all, because the run
    // stops at the cap.
    ASSERT_EQ(made.size(), 21u) << r;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(made[i]["outcome"], "ok") << i << made[i];
    EXPECT_EQ(made[20]["outcome"], "capped");
    EXPECT_NE(r["summary"].get<std::string>().find("limit of 20 changes"), std::string::npos);
    // The cap ends the run inside its first turn, so the model is not asked again.
    EXPECT_EQ(chat.received().size(), 1u);
}

TEST_F(AgentModelTest, a_bad_answer_fails_the_run_and_failures_back_the_agent_off) {
    make_staff(owner, "Ann Able");
    shift_in(1);
    // One agent serves every case, so its failure count climbs case by case.
    auto id = hire();
    struct Case {
        const char* label;
        FakeChat::Reply reply;
        std::string summary_has;
    } cases[] = {
        {"server error", FakeChat::raw(500, R"({"error":"overloaded"})"), "HTTP 500"},
        {"garbage", FakeChat::raw(200, "<html>not json"), "not a chat completion"},
        {"neither text nor tool calls",
         FakeChat::raw(200, R"({"choices":[{"message":{"role":"assistant","content":""}}]})"),
         "neither text nor tool calls"},
        {"redirect", FakeChat::raw(302, ""), "redirect"},
        {"over the size cap",
         FakeChat::raw(200, FakeChat::says(std::string(1100 * 1024, 'x')).body), "larger than"},
    };
    // Counts the failed runs so far; each case adds one.
    int failures = 0;
    for (const auto& c : cases) {
        // Each case scripts a single bad reply, so the run fails on its first request.
        chat.script({c.reply});
        auto r = run(id);
        ++failures;
        EXPECT_EQ(r["status"], "failed") << c.label << r;
        EXPECT_NE(r["summary"].get<std::string>().find(c.summary_has), std::string::npos)
            << c.label << r["summary"];
        auto a = get("/api/agents/" + id, owner).data;
        EXPECT_EQ(a["consecutive_failures"], failures) << c.label;
        // From the third consecutive failure the agent carries a pause-until time, and at the
        // fifth it is switched off. There are exactly five cases, so the last one reaches that
        // state.
        EXPECT_EQ(a["paused_until"].is_string(), failures >= 3) << c.label;
        EXPECT_EQ(a["enabled"].get<bool>(), failures < 5) << c.label;
    }
    // A missing key variable fails it too, naming the variable and nothing else.
    ::unsetenv(kKeyVariable);
    // Cleared so the check below can show that no request was sent at all.
    chat.forget();
    // The agent is switched off after five failures, yet a run started by hand still goes ahead
    // and fails on the missing variable.
    auto r = run(id);
    EXPECT_EQ(r["status"], "failed");
    EXPECT_NE(r["summary"].get<std::string>().find(kKeyVariable), std::string::npos) << r;
    EXPECT_TRUE(chat.received().empty());
    EXPECT_FALSE(has(r, kKey));
    EXPECT_FALSE(has(get("/api/agents/" + id + "/runs", owner).data, kKey));
}

TEST_F(AgentModelTest, a_tool_not_offered_is_denied_and_named) {
    auto ann = make_staff(owner, "Ann Able");
    auto s = shift_in(1);
    auto id = hire();
    // Only listing and finishing are offered, so neither tool called in the first turn may run.
    ASSERT_EQ(
        put("/api/agents/" + id, {{"allowed_tools", {"list_unfilled_shifts", "finish"}}}, owner)
            .status,
        200);
    // One call names a real tool left off the agent's list, the other a tool the service does not
    // know. Both go back to the model as denials, and the second reply ends the run with plain
    // text.
    chat.script({FakeChat::calls({{"assign_staff", {{"shift_id", s}, {"staff_id", ann}}},
                                  {"drop_everything", json::object()}}),
                 FakeChat::says("I could not do more.")});
    auto r = run(id);
    EXPECT_EQ(r["status"], "completed") << r;
    EXPECT_TRUE(assigned(s).empty());
    ASSERT_EQ(r["actions"].size(), 2u) << r;
    // Both calls are recorded and both denied, and the summary lists their names in call order.
    for (const auto& a : r["actions"]) EXPECT_EQ(a["outcome"], "denied") << a;
    EXPECT_NE(r["summary"].get<std::string>().find("not offered: assign_staff, drop_everything"),
              std::string::npos)
        << r["summary"];
    // The second request carries the denials back to the model as tool results.
    auto second = chat.received().at(1).body["messages"];
    EXPECT_TRUE(has(second, "not offered to the agent")) << second;
}

TEST_F(AgentModelTest, a_preview_changes_nothing_and_live_then_makes_the_same_changes) {
    auto ann = make_staff(owner, "Ann Able");
    auto first = shift_in(2, 9);
    auto second = shift_in(3, 9);
    // Offering the first shift fails once Ann is on it: a later turn sees the earlier change,
    // would-be or made.
    auto script = std::vector<FakeChat::Reply>{
        FakeChat::call("list_unfilled_shifts"),
        FakeChat::call("assign_staff", {{"shift_id", first}, {"staff_id", ann}}),
        FakeChat::calls({{"open_shift_for_pickup", {{"shift_id", first}}},
                         {"open_shift_for_pickup", {{"shift_id", second}}}}),
        FakeChat::call("list_unfilled_shifts"), FakeChat::call("finish", {{"summary", "done"}})};
    // Reads the flag through the shift API, taking false if it is missing.
    auto open_for_pickup = [&](const std::string& id) {
        return get("/api/shifts/" + id, owner).data.value("open_for_pickup", false);
    };
    // The agent stays in preview, so the first run writes nothing.
    auto id = hire(false);
    chat.script(script);
    auto preview = run(id, true);
    EXPECT_EQ(preview["status"], "completed") << preview;
    // The would-be assignment and offer left the database untouched.
    EXPECT_TRUE(assigned(first).empty());
    EXPECT_FALSE(open_for_pickup(second));
    EXPECT_NE(preview["summary"].get<std::string>().find("Preview: nothing was changed."),
              std::string::npos);
    // The fourth turn's list no longer holds the shifts it has (would have) staffed or offered.
    auto fifth = chat.received().at(4).body["messages"];
    // Index 4 is the fifth request. Its last message is the second listing's result as JSON text,
    // parsed below.
    ASSERT_TRUE(fifth.back()["role"] == "tool") << fifth;
    auto listed = json::parse(fifth.back()["content"].get<std::string>());
    ASSERT_EQ(listed["shifts"].size(), 1u) << listed;
    // The remaining shift shows as open for pickup although, in preview, that change was only
    // recorded.
    EXPECT_TRUE(listed["shifts"][0]["open_for_pickup"].get<bool>());
    // Cleared so the live run's requests are counted from zero.
    chat.forget();

    // Switched live before replaying the same script.
    ASSERT_EQ(put("/api/agents/" + id, {{"dry_run", false}}, owner).status, 200);
    chat.script(script);
    auto live = run(id);
    EXPECT_EQ(live["status"], "completed") << live;
    auto would = writes(preview);
    auto made = writes(live);
    ASSERT_EQ(would.size(), 3u) << preview;
    ASSERT_EQ(made.size(), would.size()) << live;
    // Previewed writes are skipped and live ones made. The exception is the offer of the first
    // shift, which fails in both runs because that shift is by then staffed, or would be.
    const char* previewed[] = {"skipped", "error", "skipped"};
    const char* outcomes[] = {"ok", "error", "ok"};
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(would[i]["outcome"], previewed[i]) << i << would[i];
        EXPECT_EQ(made[i]["outcome"], outcomes[i]) << i << made[i];
        // Input, description and changes must match exactly between preview and live, so a preview
        // shows what going live would do.
        EXPECT_EQ(made[i]["input"], would[i]["input"]) << i;
        EXPECT_EQ(made[i]["description"], would[i]["description"]) << i;
        EXPECT_EQ(made[i]["changes"], would[i]["changes"]) << i;
    }
    EXPECT_EQ(assigned(first), std::vector<std::string>{ann});
    EXPECT_FALSE(open_for_pickup(first));
    EXPECT_TRUE(open_for_pickup(second));
}

TEST_F(AgentModelTest, switching_off_while_the_model_thinks_stops_before_the_next_change) {
    auto ann = make_staff(owner, "Ann Able");
    auto s = shift_in(2);
    auto id = hire();
    auto thinking = FakeChat::call("assign_staff", {{"shift_id", s}, {"staff_id", ann}});
    // The reply is held for 1.5 seconds so that the pause arrives while the model is still
    // thinking.
    thinking.wait = std::chrono::milliseconds(1500);
    chat.script({thinking, FakeChat::call("list_unfilled_shifts")});
    auto started = post("/api/agents/" + id + "/run", {{"dry_run", false}}, owner);
    ASSERT_EQ(started.status, 200) << started;
    // Polls every 10 ms, for about two seconds at most, until the fake has seen the first request.
    // This makes the pause land mid-turn rather than before the run began.
    for (int i = 0; i < 200 && chat.received().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(post("/api/agents/" + id + "/pause", {{"paused", true}}, owner).status, 200);
    agents::wait_for_runs();
    auto r = get("/api/agents/" + id + "/runs/" + started.data.value("id", ""), owner).data;
    EXPECT_EQ(r["status"], "aborted") << r;
    // The summary names the member who paused the agent.
    EXPECT_NE(r["summary"].get<std::string>().find("Stopped by Olive Owner"), std::string::npos)
        << r["summary"];
    // The assignment the model asked for is never applied, and no second request follows.
    EXPECT_TRUE(assigned(s).empty());
    EXPECT_EQ(chat.received().size(), 1u);
}

TEST_F(AgentModelTest, a_model_decides_requests_and_its_run_undoes_as_one) {
    // Points the request_desk type at the fake too; SetUp has only done so for shift_filler.
    model_type({}, "request_desk");
    auto tess = make_staff(owner, "Tess Time");
    auto midnight = date::floor<date::days>(now());
    // Files a vacation request for days from..to, counted from today's UTC midnight, and answers
    // its id.
    auto ask = [&](int from, int to) {
        auto day = [&](int d) {
            return zones::format_date(date::year_month_day{midnight + date::days(d)});
        };
        auto r = post("/api/time-off",
                      {{"staff_id", tess},
                       {"start_date", day(from)},
                       {"end_date", day(to)},
                       {"kind", "vacation"}},
                      owner);
        EXPECT_EQ(r.status / 100, 2) << r;
        return r.data.value("id", "");
    };
    auto first = ask(3, 4);
    auto second = ask(6, 6);
    // Answers "status|note", with an empty note when manager_note is NULL; e.g. an approval gives
    // "approved|".
    auto status_of = [&](const std::string& id) {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT status, manager_note FROM time_off_requests WHERE id = ?1");
        st.bind_all(id);
        st.step();
        return st.text(0) + "|" + (st.is_null(1) ? std::string() : st.text(1));
    };
    auto id = hire(true, "request_desk");
    // The approval and the decline arrive in one turn, and the decline's reason becomes the
    // manager note.
    chat.script(
        {FakeChat::call("list_pending_requests"),
         FakeChat::calls({{"approve_time_off", {{"time_off_id", first}}},
                          {"decline_time_off",
                           {{"time_off_id", second}, {"reason", "Short-staffed that day."}}}}),
         FakeChat::call("finish", {{"summary", "Both decided."}})});
    auto r = run(id);
    EXPECT_EQ(r["status"], "completed") << r;
    EXPECT_EQ(status_of(first), "approved|");
    EXPECT_EQ(status_of(second), "declined|Short-staffed that day.");
    auto got = chat.received();
    ASSERT_EQ(got.size(), 3u);
    // Every tool is allowed by default, so the desk type's whole tool list is offered, in the
    // service's order.
    EXPECT_EQ(tool_names(got[0].body),
              (std::vector<std::string>{"get_shift", "list_time_off", "list_pending_requests",
                                        "approve_claim", "decline_claim", "approve_swap",
                                        "approve_time_off", "decline_time_off", "finish"}));
    // The second request's last message is the listing's result, which must name both requests.
    auto listed = got[1].body["messages"].back();
    EXPECT_TRUE(has(listed, first) && has(listed, second)) << listed;
    auto made = writes(r);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]["description"].get<std::string>().rfind("Decline Tess Time's time off ", 0),
              0u)
        << made[1];

    // Undoing the run as a whole sends both decisions back to pending.
    auto undone = post("/api/agents/" + id + "/runs/" + r["id"].get<std::string>() + "/revert",
                       json::object(), owner);
    EXPECT_EQ(undone.status, 204) << undone;
    // substr(0, 8) is exactly "pending|", so whatever note follows the bar is not checked.
    EXPECT_EQ(status_of(first).substr(0, 8), "pending|");
    EXPECT_EQ(status_of(second).substr(0, 8), "pending|");
}

TEST_F(AgentModelTest, nothing_to_do_is_found_before_any_model_call) {
    auto id = hire();
    auto r = run(id);
    EXPECT_EQ(r["status"], "skipped");
    // The default 14-day horizon is named in the summary. The run ends before the model is asked,
    // so no tokens are counted.
    EXPECT_EQ(r["summary"], "No unfilled shifts in the next 14 days.");
    EXPECT_EQ(r["prompt_tokens"], 0);
    EXPECT_TRUE(chat.received().empty());
}

}  // namespace
}  // namespace rotaly::testing
