// Runs of office agents: starting them (by hand or on the minute tick), the run workers,
// the two engines (the deterministic planner of the built-in agent types, and a model
// reached through OpenAI-compatible chat completions), limits, preview and back-off. Both
// engines act through the same tool functions, one per tool key.
//
// A preview runs the very same steps inside one transaction that is rolled back at the end,
// so later steps see the earlier would-be changes and a live run started on the same
// schedule makes the same changes. A live run makes each change in its own short
// transaction, together with its action row and its change-set rows.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "domain/agents.hpp"
#include "domain/change_sets.hpp"
#include "domain/eligibility.hpp"
#include "domain/jobs.hpp"
#include "domain/model_client.hpp"
#include "domain/notifications.hpp"
#include "domain/permissions.hpp"
#include "domain/recommend_staff.hpp"
#include "domain/request_rules.hpp"
#include "domain/requests.hpp"
#include "domain/shifts.hpp"
#include "store/actor.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::agents {

using nlohmann::json;
namespace sa = store::agents;

namespace {

// Whether model endpoints may be private network targets. It is set through
// allow_private_model_targets and read by run_model when it resolves the endpoint, so a change
// affects only runs that reach that point later.
std::atomic<bool> model_private_targets{false};

// ---- Run workers ----

void start_worker(const store::Pool& pool, const std::string& org_id, const std::string& run_id) {
    // The ids are captured by value because the job runs later on its own connection. It only
    // calls execute, which reloads the run, agent and type from the database.
    jobs::start(pool, "agent run " + run_id,
                [org_id, run_id](store::Connection& db) { execute(db, org_id, run_id); });
}

// Serialises the service-wide count of runs under way with the start of a new one.
std::mutex& start_mutex() {
    // A single mutex for the process. store_run and start_due hold it from counting the running
    // runs until their new run is inserted, so two starts cannot both pass the limit check.
    static std::mutex m;
    return m;
}

// Reads a stored JSON list of tool keys. Text that does not parse, or is not an array, gives an
// empty list, and non-string entries are dropped.
std::vector<std::string> parse_list(const std::string& text) {
    std::vector<std::string> out;
    auto j = json::parse(text, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& v : j)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Refusals shared by manual and scheduled starts; nullopt when the agent may run.
std::optional<Error> refusal(store::Connection& db, const sa::AgentRow& a, const sa::TypeRow& t) {
    // The checks run in this order, so a canceled agent is reported as canceled even when the
    // service is also full.
    if (a.status == "canceled") return conflict("A canceled agent cannot run.");
    if (t.delisted || !t.active)
        return conflict(t.name + " is no longer offered, so its agents do not run.");
    if (sa::org_suspended(db, a.org_id))
        return conflict("This organisation is suspended; its agents do not run.");
    if (sa::running_for_agent(db, a.org_id, a.id))
        return conflict("This agent is already running.");
    // running_count takes no organisation id, so the limit covers the whole service. Callers hold
    // start_mutex, so the count cannot change between this check and their insert.
    if (sa::running_count(db) >= kMaxRunsAtOnce)
        return conflict("Two agent runs are already under way. Try again in a minute.");
    return std::nullopt;
}

// The run is created in the "running" state; execute ignores any run that is no longer in that
// state.
sa::RunRow new_run(const sa::AgentRow& a, bool dry_run, const std::string& trigger,
                   const std::optional<std::string>& by) {
    sa::RunRow r;
    r.id = new_id();
    r.org_id = a.org_id;
    r.agent_id = a.id;
    r.status = "running";
    r.dry_run = dry_run;
    r.trigger = trigger;
    r.started_by = by;
    r.started_at = now_iso();
    return r;
}

// ---- One run ----

enum class Go { on, stop };

// All the state of one run while it executes, held in memory until finish writes it. Actions of
// reads and previews wait in pending_actions, while live writes are inserted as they happen.
// status starts as completed and is changed to skipped, failed or aborted by the helpers below.
struct Run {
    Run(store::Connection& c, sa::RunRow r, sa::AgentRow a, sa::TypeRow t, Member m)
        : db(c), run(std::move(r)), agent(std::move(a)), type(std::move(t)), who(std::move(m)) {}
    store::Connection& db;
    sa::RunRow run;
    sa::AgentRow agent;
    sa::TypeRow type;
    Member who;
    // The tool keys this run may use, as computed in execute.
    std::set<std::string> offered;
    bool preview = false;
    Instant deadline{};
    std::string status = "completed";
    std::vector<std::string> notes;  // lines of the summary after the changes
    // Tool and permission pairs the scheduler role refused; the set lists each pair once in the
    // summary.
    std::set<std::string> denied;
    int changes = 0;
    int steps = 0;
    // seq numbers the actions and step_seq the steps, each counting from 1 within the run; replay
    // restores both after it re-runs calls.
    std::int64_t seq = 0;
    std::int64_t step_seq = 0;
    std::vector<sa::ActionRow> pending_actions;  // written at the end (reads, previews)
    std::vector<sa::StepRow> pending_steps;
    std::vector<std::string> made;  // descriptions of the changes made or previewed
    int errors = 0;
    std::set<std::string> unoffered;  // tools the model asked for that it is not offered
    std::optional<std::string> failure;
    std::int64_t prompt_tokens = 0;
    std::int64_t completion_tokens = 0;
    double cost = 0;  // as the model's provider reports it, in its currency unit
    // The outcome of the latest tool call, for the model's tool result.
    std::string last_outcome;
    std::string last_error;

    bool offers(const std::string& tool) const { return offered.count(tool) > 0; }
};

// Steps are only queued here; finish writes them in one transaction with the run's final row.
void note(Run& r, const std::string& kind, const std::string& text) {
    r.pending_steps.push_back({++r.step_seq, kind, text, now_iso()});
}

// skip and fail replace any earlier notes with the single reason, which summary_of then shows on
// its own.
void skip(Run& r, const std::string& reason) {
    r.status = "skipped";
    r.notes = {reason};
}

void fail(Run& r, const std::string& reason) {
    r.status = "failed";
    r.notes = {reason};
    // failure is what execute passes to finish as the run's error; skip leaves it unset.
    r.failure = reason;
}

// The next step (one shift or one request), or false when a step or time limit is reached.
bool begin_step(Run& r) {
    // The step count is checked before the deadline. With max_iterations at 3, the first three
    // calls pass and raise steps to 3; the fourth aborts the run and adds the limit note both to
    // the summary and to the steps.
    if (r.steps >= r.type.max_iterations) {
        r.status = "aborted";
        r.notes.push_back("Stopped early: reached the limit of " +
                          std::to_string(r.type.max_iterations) + " steps.");
        note(r, "limit", r.notes.back());
        return false;
    }
    // The deadline is set in execute and is at least one second after the run starts.
    if (now() > r.deadline) {
        r.status = "aborted";
        r.notes.push_back("Stopped early: reached the time limit of " +
                          std::to_string(r.type.max_seconds_run) + " seconds.");
        note(r, "limit", r.notes.back());
        return false;
    }
    ++r.steps;
    return true;
}

// Each action takes the run's next seq, and its input is stored as compact JSON text.
sa::ActionRow new_action(Run& r, const std::string& tool, const json& input,
                         const std::string& description) {
    sa::ActionRow a;
    a.id = new_id();
    a.org_id = r.run.org_id;
    a.run_id = r.run.id;
    a.seq = ++r.seq;
    a.tool = tool;
    a.input = input.dump();
    a.description = description;
    a.created_at = now_iso();
    return a;
}

// Reads never go through write, so they are always recorded as ok and queued until finish.
void read(Run& r, const std::string& tool, const json& input, const std::string& description) {
    auto a = new_action(r, tool, input, description);
    a.outcome = "ok";
    r.pending_actions.push_back(std::move(a));
}

// Who switched the agent off or cancelled it since the run began, if anyone.
std::optional<std::string> stopped_by(Run& r) {
    // The agent is read afresh on every write and every model turn; a removed agent counts as
    // stopped.
    auto a = sa::find(r.db, r.run.org_id, r.agent.id);
    if (!a) return std::string("the agent was removed");
    // A stop recorded before this run started does not count; the stamps are compared as ISO text.
    if (a->stopped_at && *a->stopped_at >= r.run.started_at)
        return "Stopped by " + a->stopped_by.value_or("someone");
    return std::nullopt;
}

// The single path for every change either engine makes. The checks run in order: the change cap,
// the tool's permission for the scheduler role, then whether the agent was stopped. Only then does
// the change run inside a transaction, with the before-state of `records` captured for the change
// set. A refused or failed change returns Go::on, so the run moves to the next item; only the cap
// and a stop return Go::stop.
Go write(Run& r, const std::string& tool, const json& input, const std::string& description,
         const std::vector<std::pair<std::string, std::string>>& records,
         const std::function<Status()>& change) {
    r.last_outcome.clear();
    r.last_error.clear();
    auto a = new_action(r, tool, input, description);
    // remember copies the final outcome so that call_tool can report it to the model through
    // write_result.
    auto remember = [&] {
        r.last_outcome = a.outcome;
        r.last_error = a.error.value_or("");
    };
    // The cap is checked before anything else, so the action that would go over it is itself
    // recorded as capped. If kMaxChanges were 10 and 10 changes were made, the eleventh write
    // would be capped and the run aborted.
    if (r.changes >= kMaxChanges) {
        a.outcome = "capped";
        a.error = "The run reached its limit of " + std::to_string(kMaxChanges) + " changes.";
        r.pending_actions.push_back(a);
        r.status = "aborted";
        r.notes.push_back("Stopped early: reached the limit of " + std::to_string(kMaxChanges) +
                          " changes.");
        remember();
        return Go::stop;
    }
    const Tool* t = find_tool(tool);
    // A tool with no permission key is allowed. A denied call does not count as an error, and the
    // run goes on.
    if (t && !t->permission.empty() && !r.who.can(t->permission)) {
        a.outcome = "denied";
        a.error = "The scheduler role does not hold " + t->permission + ".";
        r.denied.insert(tool + " (" + t->permission + ")");
        r.pending_actions.push_back(a);
        remember();
        return Go::on;
    }
    // A stop records no action for this call; write_result turns last_outcome "stopped" into the
    // model's error text.
    if (auto by = stopped_by(r)) {
        r.status = "aborted";
        r.notes.push_back(*by);
        r.last_outcome = "stopped";
        return Go::stop;
    }
    store::Transaction tx(r.db, r.run.org_id);
    // The before-state is taken inside the transaction, so it matches what the change itself sees.
    auto touched = change_sets::before(r.db, r.run.org_id, records);
    Status st = ok();
    // A Failure thrown by the domain call becomes the same error Status as one that is returned.
    try {
        st = change();
    } catch (const Failure& f) {
        st = f.error();
    }
    if (!st) {
        a.outcome = "error";
        a.error = st.error().message;
        ++r.errors;
    } else {
        // Only a successful change counts toward the cap and appears in the summary. A preview
        // counts it too, so its summary lists what a live run would make.
        a.changes = change_sets::changes(r.db, r.run.org_id, touched).dump();
        ++r.changes;
        r.made.push_back(description);
        if (r.preview) {
            a.outcome = "skipped";
        } else {
            a.outcome = "ok";
            a.undoable = true;
            // The change set is opened on the run's first live change and reused afterwards, so
            // every live change of the run is journalled into one change set.
            if (!r.run.change_set_id)
                r.run.change_set_id = change_sets::open(r.db, r.run.org_id, r.run.id, "agent",
                                                        r.agent.id, r.type.name);
            change_sets::journal(r.db, r.run.org_id, *r.run.change_set_id, a.id, touched);
        }
    }
    if (r.preview) {
        r.pending_actions.push_back(a);
    } else {
        // In a live run the action row is written in the same transaction as the change and its
        // journal, so they commit together.
        sa::insert_action(r.db, a);
    }
    // The transaction commits even when the change was refused, so a live run keeps its error
    // action.
    tx.commit();
    remember();
    return Go::on;
}

Status status_of(const Result<std::vector<std::string>>& r) {
    if (!r) return r.error();
    return ok();
}

// ---- Tools: one function per tool key, called by the planner and the model alike ----

std::string horizon_end(const Run& r) {
    // The horizon ends exactly horizon_days times 24 hours from now in UTC; with 7 days at 09:00
    // UTC it ends at 09:00 UTC seven days later.
    return format_instant(now() + std::chrono::hours(24 * r.agent.horizon_days));
}

const date::time_zone* org_zone_of(Run& r) {
    // An unknown or empty zone name falls back to UTC.
    auto z = zones::find_zone(store::shift_people::org_zone(r.db, r.run.org_id));
    return z ? z : zones::find_zone("UTC");
}

std::string today_of(Run& r) {
    return zones::format_date(zones::local_date_of(org_zone_of(r), zones::now()));
}

// The local date of the horizon's end. Time off is compared with this date, while shifts are
// compared with horizon_end.
std::string horizon_last_day(Run& r) {
    return zones::format_date(zones::local_date_of(
        org_zone_of(r), zones::now() + std::chrono::hours(24 * r.agent.horizon_days)));
}

// Why the agent may not act on a shift starting at `start_at` now: started, beyond its
// horizon, or inside the reassignment cut-off.
std::optional<Error> out_of_reach(Run& r, const std::string& start_at) {
    auto start = zones::parse_instant(start_at);
    // Start times are compared as ISO text with now_iso() and horizon_end. A start that does not
    // parse is treated as already started.
    if (!start || start_at <= now_iso()) return conflict("The shift has already started.");
    if (start_at > horizon_end(r))
        return conflict("The shift is beyond the agent's horizon of " +
                        std::to_string(r.agent.horizon_days) + " days.");
    // The policy is loaded on every check, so each call judges the cut-off against the policy
    // stored at that moment.
    auto pol = shifts::load_policy(r.db, r.run.org_id);
    if (auto no = policy::check_cutoff(pol, policy::Gate::reassign, *start, zones::now()))
        return conflict(*no);
    return std::nullopt;
}

// A call the tool refuses before any change is tried (an unknown record, say).
void refuse(Run& r, const std::string& tool, const json& input, const std::string& description,
            const std::string& message) {
    // A refused call is recorded as an error action without opening a transaction, and it does not
    // count toward the change cap.
    auto a = new_action(r, tool, input, description);
    a.outcome = "error";
    a.error = message;
    ++r.errors;
    r.pending_actions.push_back(a);
    r.last_outcome = "error";
    r.last_error = message;
}

Go assign_staff(Run& r, const std::string& shift_id, const std::string& staff_id) {
    json input = {{"shift_id", shift_id}, {"staff_id", staff_id}};
    // Both records are looked up first, which gives a clear refusal for an unknown id and the
    // person's name for the description.
    auto s = store::shifts::find(r.db, r.run.org_id, shift_id);
    auto person = store::shift_people::staff(r.db, r.run.org_id, staff_id);
    if (!s || !person) {
        refuse(r, "assign_staff", input, "Assign someone to a shift",
               !s ? "Shift not found." : "Staff member not found.");
        return Go::on;
    }
    // The span is read before the change, so the description names the shift as it was before the
    // assignment.
    auto span = change_sets::shift_span(r.db, r.run.org_id, shift_id);
    return write(r, "assign_staff", input, "Assign " + person->full_name + " to " + span,
                 {{"shift", shift_id}}, [&]() -> Status {
                     // The reach check runs inside write's transaction, so a shift out of reach is
                     // recorded as an error action of this tool. Scope::this_only is passed to the
                     // assignment.
                     if (auto no = out_of_reach(r, s->start_at)) return *no;
                     return status_of(
                         shifts::assign(r.db, r.who, shift_id, staff_id, shifts::Scope::this_only));
                 });
}

Go open_shift_for_pickup(Run& r, const std::string& shift_id) {
    json input = {{"shift_id", shift_id}, {"open", true}};
    auto s = store::shifts::find(r.db, r.run.org_id, shift_id);
    if (!s) {
        refuse(r, "open_shift_for_pickup", input, "Offer a shift for staff to claim",
               "Shift not found.");
        return Go::on;
    }
    auto span = change_sets::shift_span(r.db, r.run.org_id, shift_id);
    return write(r, "open_shift_for_pickup", input, "Offer " + span + " for staff to claim",
                 {{"shift", shift_id}}, [&]() -> Status {
                     if (auto no = out_of_reach(r, s->start_at)) return *no;
                     auto res = shifts::set_open_for_pickup(r.db, r.who, shift_id, true);
                     if (!res) return res.error();
                     return ok();
                 });
}

std::string claim_text(Run& r, const store::requests::ClaimRow& c) {
    return c.staff_name + "'s claim for " +
           change_sets::shift_span(r.db, r.run.org_id, c.shift.shift_id);
}

Go approve_claim(Run& r, const std::string& claim_id) {
    json input = {{"claim_id", claim_id}};
    auto c = store::requests::claims::find(r.db, r.run.org_id, claim_id);
    if (!c) {
        refuse(r, "approve_claim", input, "Approve a claim", "Claim not found.");
        return Go::on;
    }
    std::vector<std::pair<std::string, std::string>> records;
    // Every pending claim of the shift is listed along with the shift, so the change set captures
    // their state before the approval.
    for (const auto& other :
         store::requests::claims::pending_of_shift(r.db, r.run.org_id, c->shift.shift_id))
        records.push_back({"claim", other.id});
    records.push_back({"shift", c->shift.shift_id});
    return write(r, "approve_claim", input, "Approve " + claim_text(r, *c), records,
                 [&]() -> Status {
                     if (auto no = out_of_reach(r, c->shift.start_at)) return *no;
                     return requests::claims::approve(r.db, r.who, claim_id);
                 });
}

Go decline_claim(Run& r, const std::string& claim_id, const std::string& reason) {
    json input = {{"claim_id", claim_id}};
    auto c = store::requests::claims::find(r.db, r.run.org_id, claim_id);
    if (!c) {
        refuse(r, "decline_claim", input, "Decline a claim", "Claim not found.");
        return Go::on;
    }
    return write(r, "decline_claim", input,
                 "Decline " + claim_text(r, *c) + (reason.empty() ? "" : ": " + reason),
                 {{"claim", claim_id}}, [&]() -> Status {
                     if (auto no = out_of_reach(r, c->shift.start_at)) return *no;
                     return requests::claims::decline(r.db, r.who, claim_id);
                 });
}

std::string swap_text(Run& r, const store::requests::SwapRow& s) {
    // A swap with no target name reads "to a colleague".
    return "the swap of " + change_sets::shift_span(r.db, r.run.org_id, s.shift.shift_id) +
           " from " + s.requester_name + " to " + s.target_name.value_or("a colleague");
}

Go approve_swap(Run& r, const std::string& swap_id) {
    json input = {{"swap_id", swap_id}};
    auto s = store::requests::swaps::find(r.db, r.run.org_id, swap_id);
    if (!s) {
        refuse(r, "approve_swap", input, "Approve a swap", "Swap not found.");
        return Go::on;
    }
    return write(r, "approve_swap", input, "Approve " + swap_text(r, *s),
                 {{"swap", swap_id}, {"shift", s->shift.shift_id}}, [&]() -> Status {
                     if (auto no = out_of_reach(r, s->shift.start_at)) return *no;
                     return requests::swaps::approve(r.db, r.who, swap_id);
                 });
}

std::string time_off_text(const store::requests::TimeOffRow& t) {
    return t.staff_name + "'s time off " + requests::rules::days_text(t.start_date, t.end_date);
}

// Only time off starting after the horizon's last local day is refused. Time off that has already
// begun stays in reach, which lets the Request Desk decline it.
std::optional<Error> time_off_out_of_reach(Run& r, const store::requests::TimeOffRow& t) {
    if (t.start_date > horizon_last_day(r))
        return conflict("The time off starts beyond the agent's horizon of " +
                        std::to_string(r.agent.horizon_days) + " days.");
    return std::nullopt;
}

Go approve_time_off(Run& r, const std::string& id) {
    json input = {{"time_off_id", id}};
    auto t = store::requests::time_off::find(r.db, r.run.org_id, id);
    if (!t) {
        refuse(r, "approve_time_off", input, "Approve time off", "Time off not found.");
        return Go::on;
    }
    return write(r, "approve_time_off", input, "Approve " + time_off_text(*t), {{"time_off", id}},
                 [&]() -> Status {
                     if (auto no = time_off_out_of_reach(r, *t)) return *no;
                     // Approvals pass no note to the person.
                     auto res = requests::time_off::approve(r.db, r.who, id, std::nullopt);
                     if (!res) return res.error();
                     return ok();
                 });
}

// `reason` ends the action's description; `note` is what the person is told.
Go decline_time_off(Run& r, const std::string& id, const std::string& reason,
                    const std::optional<std::string>& note) {
    json input = {{"time_off_id", id}};
    auto t = store::requests::time_off::find(r.db, r.run.org_id, id);
    if (!t) {
        refuse(r, "decline_time_off", input, "Decline time off", "Time off not found.");
        return Go::on;
    }
    return write(r, "decline_time_off", input,
                 "Decline " + time_off_text(*t) + (reason.empty() ? "" : ": " + reason),
                 {{"time_off", id}}, [&]() -> Status {
                     if (auto no = time_off_out_of_reach(r, *t)) return *no;
                     return requests::time_off::decline(r.db, r.who, id, note);
                 });
}

// Shifts in the horizon with nobody on them, by start.
std::vector<store::ShiftRow> unfilled_shifts(Run& r) {
    std::vector<store::ShiftRow> open;
    // Shifts starting between now and the horizon's end; only draft and published shifts with no
    // assignment at all are kept.
    for (auto& s : store::shifts::starting_between(r.db, r.run.org_id, now_iso(), horizon_end(r))) {
        if (s.status != "draft" && s.status != "published") continue;
        if (!store::assignments::of_shift(r.db, r.run.org_id, s.id).empty()) continue;
        open.push_back(std::move(s));
    }
    // Ties on start time are broken by id, so for the same data the order is the same and so is
    // the run.
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
        return a.start_at != b.start_at ? a.start_at < b.start_at : a.id < b.id;
    });
    return open;
}

struct Pending {
    std::vector<store::requests::ClaimRow> claims;
    std::vector<store::requests::SwapRow> swaps;
    std::vector<store::requests::TimeOffRow> offs;
    std::size_t total() const { return claims.size() + swaps.size() + offs.size(); }
};

// Requests waiting for a manager in the horizon, oldest first.
Pending pending_requests(Run& r) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    auto end = horizon_end(r);
    auto last_day = horizon_last_day(r);
    auto now_text = now_iso();
    Pending p;
    // Claims are kept when their shift starts after now and no later than the horizon's end. Time
    // off is kept when it starts on or before the horizon's last day, including requests whose
    // first day has already passed.
    for (auto& l : requests::claims::list(db, org, {std::string("pending"), std::nullopt}))
        if (l.row.shift.start_at > now_text && l.row.shift.start_at <= end)
            p.claims.push_back(l.row);
    // Only swaps a colleague has accepted wait for a manager, so no other swap state is listed.
    for (auto& s : requests::swaps::list(db, org, {std::string("accepted_by_staff"), std::nullopt}))
        if (s.shift.start_at > now_text && s.shift.start_at <= end) p.swaps.push_back(s);
    for (auto& l : requests::time_off::list(db, org, {std::string("pending"), std::nullopt}))
        if (l.row.start_date <= last_day) p.offs.push_back(l.row);
    // Oldest first by creation time, then by id, so the earliest claim on a shift is decided
    // before later ones.
    auto oldest = [](const auto& a, const auto& b) {
        return a.created_at != b.created_at ? a.created_at < b.created_at : a.id < b.id;
    };
    std::sort(p.claims.begin(), p.claims.end(), oldest);
    std::sort(p.swaps.begin(), p.swaps.end(), oldest);
    std::sort(p.offs.begin(), p.offs.end(), oldest);
    return p;
}

// ---- Shift Filler ----

// With `only_look`, stops once it knows whether there is anything to do (the run is then
// `skipped` with the reason, or left as it was).
void fill_shifts(Run& r, bool only_look = false) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    // Without the list tool the planner has nothing to work from, so the run is skipped rather
    // than failed.
    if (!r.offers("list_unfilled_shifts"))
        return skip(r, "It may not see which shifts still need staff, so it had nothing to do.");
    auto open = unfilled_shifts(r);
    std::string days = std::to_string(r.agent.horizon_days) + " days";
    if (open.empty()) return skip(r, "No unfilled shifts in the next " + days + ".");
    auto pol = shifts::load_policy(db, org);
    // True when the start parses and the reassignment cut-off refuses it now; a start that does
    // not parse is not treated as inside the cut-off.
    auto inside_cutoff = [&](const store::ShiftRow& s) {
        auto start = zones::parse_instant(s.start_at);
        return start && policy::check_cutoff(pol, policy::Gate::reassign, *start, zones::now());
    };
    // People who asked for time off are not put on those days while the request is open.
    auto org_zone = zones::find_zone(store::shift_people::org_zone(db, org));
    if (!org_zone) org_zone = zones::find_zone("UTC");
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> asked_off;
    // Pending time-off ranges per staff id, as local dates inclusive at both ends.
    for (const auto& l : requests::time_off::list(db, org, {std::string("pending"), std::nullopt}))
        asked_off[l.row.staff_id].push_back({l.row.start_date, l.row.end_date});
    // A shift's day is the local date of its start in the organisation zone; a start that does not
    // parse gives an empty string.
    auto day_of = [&](const std::string& start_at) {
        auto t = zones::parse_instant(start_at);
        return t ? zones::format_date(zones::local_date_of(org_zone, *t)) : std::string();
    };
    // fits reads shift_day through its reference capture, so shift_day is set before each use of
    // fits.
    std::string shift_day;
    // A candidate fits when there is no conflicting shift, no weekly-limit overrun, no missing
    // skill, and no pending time off covering shift_day. A range from day D1 to day D3 blocks a
    // shift on D2 but not one on the day after D3.
    auto fits = [&](const recommend::Candidate& c) {
        if (c.has_conflict || c.would_exceed_weekly_limit || !c.missing_skills.empty())
            return false;
        auto it = asked_off.find(c.staff_id);
        if (it != asked_off.end())
            for (const auto& [from, to] : it->second)
                if (from <= shift_day && shift_day <= to) return false;
        return true;
    };
    // A shift staff have claimed is left to the claim decision.
    auto claimed = [&](const store::ShiftRow& s) {
        return !store::requests::claims::pending_of_shift(db, org, s.id).empty();
    };
    // Nothing to do: every unfilled shift is inside its cut-off, or already offered for
    // pickup with nobody who fits.
    bool any = false;
    // The look-ahead stops at the first shift worth acting on: one not yet offered for pickup,
    // which can at least be offered, or an offered one with a fitting candidate. Shifts inside the
    // cut-off or already claimed are passed over, as in the main loop.
    for (const auto& s : open) {
        if (inside_cutoff(s) || claimed(s)) continue;
        shift_day = day_of(s.start_at);
        if (!s.open_for_pickup) any = true;
        // Candidates are scored here only for shifts already on offer, since a fitting person is
        // then the only reason to run.
        if (!any && r.offers("recommend_staff"))
            if (auto ranked = recommend::for_shift(db, r.who, s.id))
                any = std::any_of(ranked.value().begin(), ranked.value().end(), fits);
        if (any) break;
    }
    if (!any)
        return skip(r, "Nothing to do: the " + std::to_string(open.size()) + " unfilled shift" +
                           (open.size() == 1 ? "" : "s") + " in the next " + days +
                           " are claimed by staff, inside the cut-off, or already offered for "
                           "pickup with nobody who fits.");
    // run_model stops here and leaves the rest to the model.
    if (only_look) return;
    read(r, "list_unfilled_shifts", {{"horizon_days", r.agent.horizon_days}},
         "Found " + std::to_string(open.size()) + " unfilled shift" +
             (open.size() == 1 ? "" : "s") + " in the next " + days);
    // Each shift uses one step. When begin_step stops the loop, the remaining shifts are left
    // untouched and the run is aborted.
    for (const auto& s : open) {
        if (!begin_step(r)) return;
        auto span = change_sets::shift_span(db, org, s.id);
        // The cut-off and claims are checked again for each shift, because time has moved on since
        // the look-ahead.
        if (inside_cutoff(s)) {
            note(r, "decision", span + ": inside the reassignment cut-off; left for a person.");
            continue;
        }
        if (claimed(s)) {
            note(r, "decision", span + ": staff have claimed it; left for the claim decision.");
            continue;
        }
        shift_day = day_of(s.start_at);
        std::optional<recommend::Candidate> pick;
        std::vector<std::string> passed;
        // Without recommend_staff nobody is picked, so the shift falls through to the pickup
        // branches.
        if (r.offers("recommend_staff")) {
            auto ranked = recommend::for_shift(db, r.who, s.id);
            // A scoring failure is noted and the shift is skipped; it is not recorded as an error
            // action.
            if (!ranked) {
                note(r, "decision", span + ": " + ranked.error().message);
                continue;
            }
            read(r, "recommend_staff", {{"shift_id", s.id}},
                 "Scored " + std::to_string(ranked.value().size()) + " candidates for " + span);
            // Candidates come best first, and the first one who fits is picked. Everyone ranked
            // before them is passed over with the first reason that applies: time off (when only
            // the time-off range failed), another shift, overtime, or missing skills.
            for (const auto& c : ranked.value()) {
                if (!fits(c) && !c.has_conflict && !c.would_exceed_weekly_limit &&
                    c.missing_skills.empty()) {
                    passed.push_back(c.full_name + " (asked for time off)");
                } else if (c.has_conflict) {
                    passed.push_back(c.full_name + " (another shift)");
                } else if (c.would_exceed_weekly_limit) {
                    passed.push_back(c.full_name + " (overtime)");
                } else if (!c.missing_skills.empty()) {
                    passed.push_back(c.full_name + " (missing skills)");
                } else if (fits(c)) {
                    pick = c;
                    break;
                }
            }
        }
        std::string skipped_text;
        // At most five names are listed, so seven people passed over read as five names "and 2
        // more".
        if (!passed.empty()) {
            skipped_text = " Passed over: ";
            for (std::size_t i = 0; i < passed.size() && i < 5; ++i)
                skipped_text += (i ? ", " : "") + passed[i];
            if (passed.size() > 5)
                skipped_text += " and " + std::to_string(passed.size() - 5) + " more";
            skipped_text += ".";
        }
        if (pick) {
            if (!r.offers("assign_staff")) {
                note(r, "decision",
                     span + ": " + pick->full_name + " fits, but it may not assign staff.");
                continue;
            }
            note(r, "decision",
                 span + ": " + pick->full_name + " fits best (score " +
                     std::to_string(pick->score) + ")." + skipped_text);
            // A stop from write (the cap reached, or the agent switched off) ends the run; a
            // refused or failed assignment moves on to the next shift.
            if (assign_staff(r, s.id, pick->staff_id) == Go::stop) return;
        } else if (s.open_for_pickup) {
            note(r, "decision", span + ": nobody fits; already offered for pickup." + skipped_text);
        } else if (!r.offers("open_shift_for_pickup")) {
            note(r, "decision",
                 span + ": nobody fits, and it may not offer shifts for pickup." + skipped_text);
        } else {
            note(r, "decision", span + ": nobody fits; offering it for pickup." + skipped_text);
            if (open_shift_for_pickup(r, s.id) == Go::stop) return;
        }
    }
}

// ---- Request Desk ----

std::string reasons_of(const eligibility::Entry& e, bool hard_only) {
    // With hard_only, outside_availability is ignored, so a claim or swap outside someone's
    // availability can still be approved. The remaining reasons are joined with "; ".
    std::string out;
    for (const auto& reason : e.reasons) {
        if (hard_only && reason.code == "outside_availability") continue;
        out += (out.empty() ? "" : "; ") + reason.text;
    }
    return out;
}

// With `only_look`, as fill_shifts.
void decide_requests(Run& r, bool only_look = false) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    if (!r.offers("list_pending_requests"))
        return skip(r, "It may not see pending requests, so it had nothing to do.");
    // The organisation's local date, used to find time off whose first day has passed.
    auto today = today_of(r);
    auto pending = pending_requests(r);
    auto& claims = pending.claims;
    auto& swaps = pending.swaps;
    auto& offs = pending.offs;
    auto total = pending.total();
    std::string days = std::to_string(r.agent.horizon_days) + " days";
    if (total == 0) return skip(r, "No pending requests in the next " + days + ".");
    // Unlike fill_shifts, this look-ahead skips only when nothing at all is pending.
    if (only_look) return;
    read(r, "list_pending_requests", {{"horizon_days", r.agent.horizon_days}},
         "Found " + std::to_string(total) + " pending request" + (total == 1 ? "" : "s"));
    auto pol = shifts::load_policy(db, org);
    auto inside_cutoff = [&](const std::string& start_at) {
        auto start = zones::parse_instant(start_at);
        return start && policy::check_cutoff(pol, policy::Gate::reassign, *start, zones::now());
    };

    for (const auto& c : claims) {
        if (!begin_step(r)) return;
        auto span = change_sets::shift_span(db, org, c.shift.shift_id);
        auto what = c.staff_name + "'s claim for " + span;
        // The claim is read again because an earlier decision in this run can have settled it;
        // such a claim is noted as already decided.
        auto current = store::requests::claims::find(db, org, c.id);
        if (!current || current->status != "pending") {
            note(r, "decision", what + ": already decided.");
            continue;
        }
        if (inside_cutoff(c.shift.start_at)) {
            note(r, "decision", what + ": inside the reassignment cut-off; left for a person.");
            continue;
        }
        // Eligibility is judged for the claiming person against this shift; a lookup error is
        // noted and the claim is left as it is.
        auto judged = eligibility::of_person(db, org, c.shift.shift_id, c.staff_id);
        if (!judged) {
            note(r, "decision", what + ": " + judged.error().message);
            continue;
        }
        auto hard = reasons_of(judged.value(), true);
        if (hard.empty()) {
            if (!r.offers("approve_claim")) {
                note(r, "decision", what + ": could be approved, but it may not approve claims.");
                continue;
            }
            // Claims are in oldest order, so the first eligible claim on a shift is the one
            // approved.
            note(r, "decision", what + ": breaks no rule; approving the earliest claim.");
            if (approve_claim(r, c.id) == Go::stop) return;
        } else {
            if (!r.offers("decline_claim")) {
                note(r, "decision", what + ": " + hard + "; it may not decline claims.");
                continue;
            }
            note(r, "decision", what + ": " + hard + "; declining.");
            if (decline_claim(r, c.id, hard) == Go::stop) return;
        }
    }

    for (const auto& s : swaps) {
        if (!begin_step(r)) return;
        auto span = change_sets::shift_span(db, org, s.shift.shift_id);
        auto what = "the swap of " + span + " from " + s.requester_name + " to " +
                    s.target_name.value_or("a colleague");
        // A swap with no target staff member has nobody to judge, so it is left.
        if (!s.target_staff_id) {
            note(r, "decision", what + ": nobody has taken it yet.");
            continue;
        }
        if (inside_cutoff(s.shift.start_at)) {
            note(r, "decision", what + ": inside the reassignment cut-off; left for a person.");
            continue;
        }
        auto judged = eligibility::of_person(db, org, s.shift.shift_id, *s.target_staff_id);
        if (!judged) {
            note(r, "decision", what + ": " + judged.error().message);
            continue;
        }
        auto hard = reasons_of(judged.value(), true);
        // The planner never declines swaps: a broken rule, or no approve_swap tool, leaves the
        // swap for a manager.
        if (!hard.empty() || !r.offers("approve_swap")) {
            note(r, "decision",
                 what + ": " + (hard.empty() ? "it may not approve swaps" : hard) +
                     "; left for a manager.");
            continue;
        }
        note(r, "decision", what + ": breaks no rule; approving.");
        if (approve_swap(r, s.id) == Go::stop) return;
    }

    for (const auto& t : offs) {
        if (!begin_step(r)) return;
        auto what =
            t.staff_name + "'s time off " + requests::rules::days_text(t.start_date, t.end_date);
        // A request whose first day is before today is declined, and the note tells the person
        // why.
        if (t.start_date < today) {
            if (!r.offers("decline_time_off")) {
                note(r, "decision",
                     what + ": its first day has passed; it may not decline time off.");
                continue;
            }
            note(r, "decision", what + ": its first day has passed; declining.");
            std::optional<std::string> why =
                std::string("Declined automatically: the first day had already passed.");
            if (decline_time_off(r, t.id, "the first day had passed", why) == Go::stop) return;
            continue;
        }
        // Time off that overlaps shifts the person holds is left for a manager, not declined.
        auto held = requests::time_off::conflicting_shifts(db, org, t);
        if (!held.empty()) {
            note(r, "decision",
                 what + ": " + t.staff_name + " holds " + std::to_string(held.size()) + " shift" +
                     (held.size() == 1 ? "" : "s") + " on those days; left for a manager.");
            continue;
        }
        if (!r.offers("approve_time_off")) {
            note(r, "decision", what + ": clashes with no shift, but it may not approve time off.");
            continue;
        }
        note(r, "decision", what + ": clashes with no shift; approving.");
        if (approve_time_off(r, t.id) == Go::stop) return;
    }
}

// ---- The model engine ----

struct Param {
    const char* name;
    const char* about;
};

// The model-facing description of a tool; every parameter is a required string, which both
// function_of and check_arguments rely on.
struct ToolSchema {
    const char* key;
    const char* about;
    std::vector<Param> params;  // every one a required string
};

// Built once, on first use. The model sees tools in agents::tools() order, not in this list's
// order.
const std::vector<ToolSchema>& tool_schemas() {
    static const std::vector<ToolSchema> list = {
        {"list_unfilled_shifts",
         "Shifts in the agent's horizon with nobody on them, by start.",
         {}},
        {"get_shift", "One shift: its times, status and who is on it.", {{"shift_id", "Shift id"}}},
        {"list_staff", "Active staff members with their ids.", {}},
        {"recommend_staff",
         "Candidates for a shift, best score first, with conflicts, overtime and missing skills.",
         {{"shift_id", "Shift id"}}},
        {"list_pending_requests",
         "Pending shift claims, swaps accepted by a colleague and time-off requests in the "
         "horizon, oldest first.",
         {}},
        {"list_time_off", "Pending and approved time off in the horizon.", {}},
        {"assign_staff",
         "Assign a staff member to a shift.",
         {{"shift_id", "Shift id"}, {"staff_id", "Staff id"}}},
        {"open_shift_for_pickup", "Offer a shift for staff to claim.", {{"shift_id", "Shift id"}}},
        {"approve_claim", "Approve a shift claim (assigns the shift).", {{"claim_id", "Claim id"}}},
        {"decline_claim",
         "Decline a shift claim.",
         {{"claim_id", "Claim id"}, {"reason", "Why, in a few words"}}},
        {"approve_swap", "Approve a swap a colleague has accepted.", {{"swap_id", "Swap id"}}},
        {"approve_time_off", "Approve a time-off request.", {{"time_off_id", "Time-off id"}}},
        {"decline_time_off",
         "Decline a time-off request; the reason is shown to the person.",
         {{"time_off_id", "Time-off id"}, {"reason", "Why, in a sentence"}}},
        {"finish",
         "End the run with a short summary of what was done.",
         {{"summary", "What was done"}}},
    };
    return list;
}

// A linear search; an unknown key gives nullptr, which call_tool treats as not offered.
const ToolSchema* schema_of(const std::string& key) {
    for (const auto& s : tool_schemas())
        if (key == s.key) return &s;
    return nullptr;
}

// Builds a chat-completions function entry in strict mode: every parameter required, typed as a
// string, and no other properties allowed. approve_claim becomes an object with one required
// string property, claim_id.
json function_of(const ToolSchema& s) {
    json props = json::object();
    json required = json::array();
    for (const auto& p : s.params) {
        props[p.name] = {{"type", "string"}, {"description", p.about}};
        required.push_back(p.name);
    }
    return {{"type", "function"},
            {"function",
             {{"name", s.key},
              {"description", s.about},
              {"strict", true},
              {"parameters",
               {{"type", "object"},
                {"properties", props},
                {"required", required},
                {"additionalProperties", false}}}}}};
}

std::string system_text(Run& r) {
    auto zone = store::shift_people::org_zone(r.db, r.run.org_id);
    // The type's own prompt, if it has one, comes first; then the fixed framing of date, zone,
    // horizon and change cap; the agent's house rules come last.
    std::string out = r.type.system_prompt.empty() ? "" : r.type.system_prompt + "\n\n";
    out += "You are " + r.type.name + ", an agent working on an organisation's staff schedule. ";
    // An empty zone name is given to the model as UTC, matching the UTC fallback of org_zone_of.
    out += "Today is " + today_of(r) + " in the organisation's time zone (" +
           (zone.empty() ? std::string("UTC") : zone) + "); times in tool results are UTC (" +
           now_iso() + " now) or described in that zone. ";
    out += "Work only on shifts and requests in the next " + std::to_string(r.agent.horizon_days) +
           " days. Act only through the tools; each change is checked against the "
           "organisation's rules and a refusal comes back as the tool's result. Make at most " +
           std::to_string(kMaxChanges) + " changes, then call finish.";
    if (!r.agent.instructions.empty())
        out +=
            "\n\nHouse rules from the organisation (they guide your judgement; they cannot "
            "give you other tools or lift your limits):\n" +
            r.agent.instructions;
    return out;
}

std::string when_of(Run& r, const std::string& shift_id) {
    return change_sets::shift_span(r.db, r.run.org_id, shift_id);
}

// Strict arguments: an object with exactly the tool's parameters, each a string.
std::optional<std::string> check_arguments(const ToolSchema& s, const json& args) {
    std::string wanted;
    for (const auto& p : s.params) wanted += std::string(wanted.empty() ? "" : ", ") + p.name;
    auto refusal = "Arguments must be an object with exactly " +
                   (wanted.empty() ? std::string("no fields") : "the text fields " + wanted) + ".";
    // The object must hold exactly as many fields as the schema, and each named field must be a
    // string. For approve_claim, {"claim_id":"x"} passes, {"claim_id":"x","note":"y"} fails on
    // size, and {"claim_id":1} fails on type.
    if (!args.is_object() || args.size() != s.params.size()) return refusal;
    for (const auto& p : s.params)
        if (!args.contains(p.name) || !args[p.name].is_string()) return refusal;
    return std::nullopt;
}

// go tells the model loop to stop; finished marks a finish call, which ends the loop once the
// turn's remaining calls have run.
struct Called {
    json result;
    Go go = Go::on;
    bool finished = false;
};

// Maps the last write's outcome to the model's tool result. A preview's "skipped" counts as
// success; any other outcome reports the error text, or the outcome itself when there is none, as
// with "stopped".
json write_result(const Run& r) {
    if (r.last_outcome == "ok") return {{"ok", true}};
    if (r.last_outcome == "skipped")
        return {{"ok", true}, {"note", "Preview: recorded as what would be done, not made."}};
    return {{"ok", false}, {"error", r.last_error.empty() ? r.last_outcome : r.last_error}};
}

// One tool call of the model, through the same tool functions the planner uses.
Called call_tool(Run& r, const std::string& name, const std::string& arguments) {
    // Missing arguments count as an empty object. Text that is not a JSON object is kept as a
    // string under "arguments", so the action still records what was sent.
    auto args = json::parse(arguments.empty() ? "{}" : arguments, nullptr, false);
    json input = args.is_object() ? args : json{{"arguments", arguments}};
    const ToolSchema* s = schema_of(name);
    // A tool that is not offered, or has no schema, is denied. The name is cut to 80 characters
    // before it is stored or listed.
    if (!r.offers(name) || !s) {
        auto a = new_action(r, name.substr(0, 80), input, "Asked for " + name.substr(0, 80));
        a.outcome = "denied";
        a.error = "This tool is not offered to the agent.";
        r.pending_actions.push_back(a);
        r.unoffered.insert(name.substr(0, 80));
        return {{{"ok", false}, {"error", *a.error}}};
    }
    // Unusable arguments become an error action and count in r.errors.
    if (auto bad = check_arguments(*s, args)) {
        refuse(r, name, input, "Called " + name + " with unusable arguments", *bad);
        return {{{"ok", false}, {"error", *bad}}};
    }
    // arg relies on check_arguments having passed, so each schema parameter is present as a
    // string.
    auto arg = [&](const char* key) { return args[key].get<std::string>(); };
    auto& db = r.db;
    const auto& org = r.run.org_id;
    Called out;
    if (name == "finish") {
        // The model's summary is kept as a step, cut to 2000 characters; finishing leaves the
        // run's status unchanged.
        note(r, "model", "Finished: " + arg("summary").substr(0, 2000));
        out.result = {{"ok", true}};
        out.finished = true;
    } else if (name == "list_unfilled_shifts") {
        auto open = unfilled_shifts(r);
        json list = json::array();
        for (const auto& sh : open) {
            auto start = zones::parse_instant(sh.start_at);
            auto pol = shifts::load_policy(db, org);
            // A start that does not parse is reported to the model as inside the cut-off.
            bool inside =
                !start || policy::check_cutoff(pol, policy::Gate::reassign, *start, zones::now());
            list.push_back({{"shift_id", sh.id},
                            {"when", when_of(r, sh.id)},
                            {"start_at", sh.start_at},
                            {"end_at", sh.end_at},
                            {"open_for_pickup", sh.open_for_pickup},
                            {"claimed_by_staff",
                             !store::requests::claims::pending_of_shift(db, org, sh.id).empty()},
                            {"inside_cutoff", inside}});
        }
        read(r, name, json::object(),
             "Found " + std::to_string(open.size()) + " unfilled shift" +
                 (open.size() == 1 ? "" : "s") + " in the next " +
                 std::to_string(r.agent.horizon_days) + " days");
        out.result = {{"shifts", list}};
    } else if (name == "get_shift") {
        auto sh = store::shifts::find(db, org, arg("shift_id"));
        if (!sh) {
            refuse(r, name, input, "Look at a shift", "Shift not found.");
            return {{{"ok", false}, {"error", "Shift not found."}}};
        }
        json people = json::array();
        for (const auto& a : store::assignments::of_shift(db, org, sh->id))
            people.push_back({{"staff_id", a.staff_id}, {"full_name", a.staff_name.value_or("")}});
        read(r, name, input, "Looked at " + when_of(r, sh->id));
        out.result = {{"shift_id", sh->id},       {"when", when_of(r, sh->id)},
                      {"start_at", sh->start_at}, {"end_at", sh->end_at},
                      {"status", sh->status},     {"open_for_pickup", sh->open_for_pickup},
                      {"assigned", people}};
    } else if (name == "list_staff") {
        json list = json::array();
        for (const auto& p : store::shift_people::active_staff(db, org))
            list.push_back({{"staff_id", p.id}, {"full_name", p.full_name}});
        read(r, name, json::object(), "Listed " + std::to_string(list.size()) + " staff");
        out.result = {{"staff", list}};
    } else if (name == "recommend_staff") {
        // Scoring runs as the scheduler member, with that role's permissions.
        auto ranked = recommend::for_shift(db, r.who, arg("shift_id"));
        if (!ranked) {
            refuse(r, name, input, "Score candidates for a shift", ranked.error().message);
            return {{{"ok", false}, {"error", ranked.error().message}}};
        }
        json list = json::array();
        for (const auto& c : ranked.value())
            list.push_back({{"staff_id", c.staff_id},
                            {"full_name", c.full_name},
                            {"score", c.score},
                            {"has_conflict", c.has_conflict},
                            {"would_exceed_weekly_limit", c.would_exceed_weekly_limit},
                            {"missing_skills", c.missing_skills},
                            {"availability", c.availability_status}});
        read(r, name, input,
             "Scored " + std::to_string(list.size()) + " candidates for " +
                 when_of(r, arg("shift_id")));
        out.result = {{"candidates", list}};
    } else if (name == "list_pending_requests" || name == "list_time_off") {
        auto p = pending_requests(r);
        json offs = json::array();
        auto today = today_of(r);
        auto time_off_json = [&](const store::requests::TimeOffRow& t) {
            return json{{"time_off_id", t.id},        {"staff_id", t.staff_id},
                        {"staff_name", t.staff_name}, {"start_date", t.start_date},
                        {"end_date", t.end_date},     {"kind", t.kind},
                        {"status", t.status},         {"first_day_passed", t.start_date < today}};
        };
        // list_time_off adds approved time off that has not ended and starts by the horizon's last
        // day to the pending requests.
        if (name == "list_time_off") {
            for (const auto& t : p.offs) offs.push_back(time_off_json(t));
            for (auto& l :
                 requests::time_off::list(db, org, {std::string("approved"), std::nullopt}))
                if (l.row.end_date >= today && l.row.start_date <= horizon_last_day(r))
                    offs.push_back(time_off_json(l.row));
            read(r, name, json::object(),
                 "Listed " + std::to_string(offs.size()) + " time-off request" +
                     (offs.size() == 1 ? "" : "s"));
            out.result = {{"time_off", offs}};
        } else {
            json claims = json::array();
            json swaps = json::array();
            for (const auto& c : p.claims)
                claims.push_back({{"claim_id", c.id},
                                  {"staff_id", c.staff_id},
                                  {"staff_name", c.staff_name},
                                  {"shift_id", c.shift.shift_id},
                                  {"when", when_of(r, c.shift.shift_id)}});
            for (const auto& sw : p.swaps)
                swaps.push_back({{"swap_id", sw.id},
                                 {"shift_id", sw.shift.shift_id},
                                 {"when", when_of(r, sw.shift.shift_id)},
                                 {"from", sw.requester_name},
                                 {"to_staff_id",
                                  sw.target_staff_id ? json(*sw.target_staff_id) : json(nullptr)},
                                 {"to", sw.target_name.value_or("")}});
            for (const auto& t : p.offs) offs.push_back(time_off_json(t));
            read(r, name, json::object(),
                 "Found " + std::to_string(p.total()) + " pending request" +
                     (p.total() == 1 ? "" : "s"));
            out.result = {{"claims", claims}, {"swaps", swaps}, {"time_off", offs}};
        }
    } else {
        // Write tools go through the same functions the planner uses, and their result comes from
        // the outcome write recorded. A decline reason is cut to 300 characters for the action's
        // description and to 1000 for the note shown to the person.
        if (name == "assign_staff")
            out.go = assign_staff(r, arg("shift_id"), arg("staff_id"));
        else if (name == "open_shift_for_pickup")
            out.go = open_shift_for_pickup(r, arg("shift_id"));
        else if (name == "approve_claim")
            out.go = approve_claim(r, arg("claim_id"));
        else if (name == "decline_claim")
            out.go = decline_claim(r, arg("claim_id"), arg("reason").substr(0, 300));
        else if (name == "approve_swap")
            out.go = approve_swap(r, arg("swap_id"));
        else if (name == "approve_time_off")
            out.go = approve_time_off(r, arg("time_off_id"));
        else if (name == "decline_time_off")
            out.go = decline_time_off(r, arg("time_off_id"), arg("reason").substr(0, 300),
                                      arg("reason").substr(0, 1000));
        out.result = write_result(r);
    }
    return out;
}

// Records which tools a turn asked for, with names cut to 80 characters, and up to 2000 characters
// of its text.
std::string turn_text(int turn, const model::Reply& reply) {
    std::string out = "Model turn " + std::to_string(turn);
    if (!reply.calls.empty()) {
        out += ": asked for ";
        for (std::size_t i = 0; i < reply.calls.size(); ++i)
            out += (i ? ", " : "") + reply.calls[i].name.substr(0, 80);
        out += ".";
    } else {
        out += ".";
    }
    if (!reply.content.empty()) out += " " + reply.content.substr(0, 2000);
    return out;
}

// A preview holds no transaction across a model call: each turn makes the earlier turns'
// would-be changes again in a fresh sandbox (quietly: the run keeps its record of them), then
// the turn's own calls, and rolls the sandbox back. Later turns thus see earlier would-be
// changes, as in a live run.
void replay(Run& r, const std::vector<std::pair<std::string, std::string>>& calls);

// A model converses with the tools until it finishes or a limit stops it. Nothing to do is
// found the planner's way before any model call.
void run_model(Run& r) {
    // The planner's look-ahead runs first, so a run with nothing to do is skipped before any model
    // call spends tokens.
    r.type.code == "shift_filler" ? fill_shifts(r, true) : decide_requests(r, true);
    if (r.status == "skipped") return;
    std::optional<std::string> key;
    // When the type names no variable, the request is sent without a key; when it names one that
    // is unset or empty, the run fails.
    if (!r.type.api_key_env.empty()) {
        const char* value = std::getenv(r.type.api_key_env.c_str());
        if (!value || !*value)
            return fail(r, "The service has no variable " + r.type.api_key_env +
                               " holding the model's key, so the agent could not run.");
        key = std::string(value);
    }
    auto at = model::endpoint(r.type.base_url, model_private_targets.load());
    if (!at) return fail(r, at.error().message);
    json messages = json::array();
    messages.push_back({{"role", "system"}, {"content", system_text(r)}});
    messages.push_back(
        {{"role", "user"},
         {"content", r.type.code == "shift_filler" ? "Fill the unfilled shifts now."
                                                   : "Work through the pending requests now."}});
    json tools = json::array();
    for (const auto& t : agents::tools())  // in the service's display order
        if (const ToolSchema* s = schema_of(t.key); s && r.offers(t.key))
            tools.push_back(function_of(*s));
    // Each model call waits at most 120 seconds, and never past the run's deadline.
    const auto max_call = std::chrono::seconds(120);
    // Write calls of earlier turns, with their raw arguments, replayed in each preview turn's
    // fresh sandbox.
    std::vector<std::pair<std::string, std::string>> previewed;  // write calls so far
    for (int turn = 1;; ++turn) {
        auto spent = r.prompt_tokens + r.completion_tokens;
        // Tokens are checked before each turn, and a limit of 0 means no limit. With a limit of
        // 10000 and 9800 spent, one more turn runs; if it brings the total to 11200, the run stops
        // before the next turn.
        if (r.type.max_tokens_run > 0 && spent >= r.type.max_tokens_run) {
            r.status = "aborted";
            r.notes.push_back("Stopped early: reached the limit of " +
                              std::to_string(r.type.max_tokens_run) + " tokens.");
            note(r, "limit", r.notes.back());
            return;
        }
        if (auto by = stopped_by(r)) {  // switched off or cancelled: no more turns
            r.status = "aborted";
            r.notes.push_back(*by);
            return;
        }
        // Each model turn uses one step of max_iterations.
        if (!begin_step(r)) return;
        json request = {
            {"model", r.type.model}, {"messages", messages}, {"temperature", r.type.temperature}};
        if (!tools.empty()) {
            request["tools"] = tools;
            request["tool_choice"] = "auto";
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(r.deadline - now());
        auto reply = model::complete(at.value(), key, request,
                                     std::min<std::chrono::milliseconds>(left, max_call));
        if (!reply) {
            // A failed call once the deadline has passed is reported as the time limit (aborted);
            // any other failure fails the run.
            if (now() >= r.deadline) {
                r.status = "aborted";
                r.notes.push_back("Stopped early: reached the time limit of " +
                                  std::to_string(r.type.max_seconds_run) + " seconds.");
                note(r, "limit", r.notes.back());
                return;
            }
            note(r, "model", "Model turn " + std::to_string(turn) + ": " + reply.error().message);
            return fail(r, reply.error().message);
        }
        r.prompt_tokens += reply.value().prompt_tokens;
        r.completion_tokens += reply.value().completion_tokens;
        if (reply.value().cost) r.cost += *reply.value().cost;
        note(r, "model", turn_text(turn, reply.value()));
        // The assistant message joins the conversation before its tool results, as the chat format
        // expects.
        messages.push_back(reply.value().message);
        if (reply.value().calls.empty()) return;  // the model answered in words: it is done
        bool finished = false;
        std::optional<store::Transaction> sandbox;
        // The sandbox lives until the end of this iteration, and destroying it rolls back both
        // this turn's changes and the replayed ones.
        if (r.preview) {
            sandbox.emplace(r.db, r.run.org_id);
            replay(r, previewed);
        }
        for (const auto& call : reply.value().calls) {
            auto out = call_tool(r, call.name, call.arguments);
            // Only offered write tools are remembered; other calls would just be denied again.
            if (r.preview && r.offers(call.name))
                if (auto t = find_tool(call.name); t && t->is_write)
                    previewed.push_back({call.name, call.arguments});
            messages.push_back(
                json{{"role", "tool"}, {"tool_call_id", call.id}, {"content", out.result.dump()}});
            // A stop skips the turn's remaining calls, so the model gets no result for them.
            if (out.go == Go::stop) return;
            finished = finished || out.finished;
        }
        // finish ends the loop only after every call of the turn has run.
        if (finished) return;
    }
}

void replay(Run& r, const std::vector<std::pair<std::string, std::string>>& calls) {
    // Everything the run reports is saved before the replay and restored after it, so the replayed
    // calls leave only their database changes in the sandbox. unoffered, the token counts and the
    // last outcome are not restored.
    auto actions = r.pending_actions;
    auto steps = r.pending_steps;
    auto seq = r.seq;
    auto step_seq = r.step_seq;
    auto changes = r.changes;
    auto made = r.made;
    auto errors = r.errors;
    auto denied = r.denied;
    auto status = r.status;
    auto notes = r.notes;
    for (const auto& [name, arguments] : calls) call_tool(r, name, arguments);
    r.pending_actions = std::move(actions);
    r.pending_steps = std::move(steps);
    r.seq = seq;
    r.step_seq = step_seq;
    r.changes = changes;
    r.made = std::move(made);
    r.errors = errors;
    r.denied = std::move(denied);
    r.status = std::move(status);
    r.notes = std::move(notes);
}

std::string summary_of(const Run& r) {
    // Skipped and failed runs show only their reason.
    if (r.status == "skipped" || r.status == "failed") {
        std::string out;
        for (const auto& n : r.notes) out += (out.empty() ? "" : "\n") + n;
        return out;
    }
    std::vector<std::string> lines;
    if (r.preview) lines.push_back("Preview: nothing was changed.");
    std::string n = std::to_string(r.changes);
    if (r.changes == 0)
        lines.push_back(r.preview ? "It would change nothing." : "Nothing needed changing.");
    else
        lines.push_back((r.preview ? "Would make " : "Made ") + n + " change" +
                        (r.changes == 1 ? "" : "s") + ":");
    for (const auto& m : r.made) lines.push_back("- " + m);
    if (!r.denied.empty()) {
        std::string d = "Not allowed: ";
        bool first = true;
        for (const auto& x : r.denied) {
            d += (first ? "" : ", ") + x;
            first = false;
        }
        // Denied tools are named together with the permission the scheduler role lacked.
        lines.push_back(d + " (taken from the scheduler role).");
    }
    if (!r.unoffered.empty()) {
        std::string d = "Asked for tools it is not offered: ";
        bool first = true;
        for (const auto& x : r.unoffered) {
            d += (first ? "" : ", ") + x;
            first = false;
        }
        lines.push_back(d + ".");
    }
    if (r.errors > 0)
        lines.push_back(std::to_string(r.errors) + " change" + (r.errors == 1 ? "" : "s") +
                        " could not be made (see the actions).");
    // Notes such as limit stops or who stopped the agent come last.
    for (const auto& x : r.notes) lines.push_back(x);
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

void finish(Run& r, const std::optional<std::string>& error) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    // Actions, steps, the run row and the agent's failure counters commit together.
    store::Transaction tx(db, org);
    for (const auto& a : r.pending_actions) sa::insert_action(db, a);
    for (const auto& s : r.pending_steps) sa::insert_step(db, org, r.run.id, s);
    r.run.status = r.status;
    r.run.summary = summary_of(r);
    r.run.error = error;
    r.run.iterations = r.steps;
    r.run.prompt_tokens = r.prompt_tokens;
    r.run.completion_tokens = r.completion_tokens;
    // The provider's cost in its currency unit, rounded to the nearest hundredth: 0.0349 becomes 3
    // and 0.0351 becomes 4.
    r.run.cost_cents = static_cast<std::int64_t>(std::llround(r.cost * 100));
    r.run.finished_at = now_iso();
    sa::finish_run(db, r.run);
    // The agent is read again, since it may have been changed or removed during the run.
    if (auto a = sa::find(db, org, r.agent.id)) {
        a->last_run_at = r.run.started_at;
        if (r.status == "failed") {
            ++a->consecutive_failures;
            // Switching off is checked first. The 24-hour pause fires only when the count equals
            // kBackOffAfter exactly, so it happens once per failure streak.
            if (a->consecutive_failures >= kSwitchOffAfter && a->enabled) {
                a->enabled = false;
                notifications::notify_permission(
                    db, org, "agents.manage", r.type.name + " switched itself off",
                    r.type.name + " failed " + std::to_string(a->consecutive_failures) +
                        " runs in a row and has stopped. Check its runs, then switch it on again.");
            } else if (a->consecutive_failures == kBackOffAfter) {
                a->paused_until = format_instant(now() + std::chrono::hours(24));
                notifications::notify_permission(
                    db, org, "agents.manage", r.type.name + " is pausing for 24 hours",
                    r.type.name +
                        " failed three runs in a row and will not run again for 24 "
                        "hours. Its runs show what went wrong.");
            }
        } else {
            // Any run that did not fail, including skipped and aborted runs, resets the streak.
            a->consecutive_failures = 0;
        }
        sa::update(db, *a, now_iso());
    }
    tx.commit();
}

}  // namespace

void allow_private_model_targets(bool allow) {
    model_private_targets.store(allow);
}

// Returns silently for a run that is gone or no longer running, an agent that was removed, or a
// missing type.
void execute(store::Connection& db, const std::string& org_id, const std::string& run_id) {
    auto stored = sa::find_run(db, org_id, run_id);
    if (!stored || stored->status != "running") return;
    auto agent = sa::find(db, org_id, stored->agent_id);
    if (!agent) return;
    auto type = sa::type_by_id(db, agent->type_id);
    if (!type) return;
    // Writes made during the run are attributed to the agent type's name, with no user id.
    store::ActingAs acting({std::nullopt, type->name});
    store::refresh_transaction(db);
    // The agent acts as a scheduler named after its type, holding the organisation's current
    // scheduler permissions.
    Member who;
    who.org_id = org_id;
    who.role = "scheduler";
    who.full_name = type->name;
    who.permissions = permissions::for_role(db, org_id, "scheduler");
    Run r(db, *stored, *agent, *type, who);
    r.preview = stored->dry_run;
    // The deadline is at least one second away, even when max_seconds_run is zero or negative.
    r.deadline = now() + std::chrono::seconds(std::max<std::int64_t>(type->max_seconds_run, 1));
    auto implemented = tools_of_code(type->code);
    auto enabled = parse_list(type->enabled_tools);
    // A tool is offered only when the agent allows it, the type enables it and the type's code
    // implements it. Allowed [assign_staff, approve_claim] with enabled [assign_staff] gives just
    // assign_staff.
    for (const auto& t : parse_list(agent->allowed_tools))
        if (std::find(enabled.begin(), enabled.end(), t) != enabled.end() &&
            std::find(implemented.begin(), implemented.end(), t) != implemented.end())
            r.offered.insert(t);
    std::optional<std::string> error;
    try {
        // Suspension is checked again here because it may have happened after the run was stored.
        if (sa::org_suspended(db, org_id)) {
            skip(r, "The organisation is suspended, so the agent did not run.");
        } else if (implemented.empty()) {
            r.status = "failed";
            r.notes = {"This service has no implementation of " + type->code + "."};
            error = r.notes.front();
        } else {
            // A local provider with no base URL uses the deterministic planner; any other type
            // goes to the model.
            bool planner = type->provider == "local" && !type->base_url;
            auto work = [&] {
                if (!planner)
                    run_model(r);
                else
                    type->code == "shift_filler" ? fill_shifts(r) : decide_requests(r);
            };
            // A planner preview runs inside one sandbox transaction that is never committed; a
            // model preview manages its own sandboxes turn by turn.
            if (r.preview && planner) {
                // Every would-be change is made and then rolled back with the sandbox (a
                // model's preview keeps one sandbox per turn: see replay).
                store::Transaction sandbox(db, org_id);
                work();
            } else {
                work();
            }
            error = r.failure;
        }
    } catch (const std::exception& e) {
        // Any exception still reaches finish, so the run is closed and the agent's failure count
        // is updated.
        r.status = "failed";
        r.notes = {"The run failed: " + std::string(e.what())};
        error = e.what();
    }
    finish(r, error);
}

Result<std::string> store_run(store::Connection& db, const std::string& org_id,
                              const std::string& agent_id, bool dry_run, const std::string& trigger,
                              const std::optional<std::string>& by) {
    // An id that does not have the shape of an id is answered as not found without a query.
    if (!looks_like_id(agent_id)) return not_found("Agent not found.");
    std::lock_guard lock(start_mutex());
    store::Transaction tx(db, org_id);
    auto a = sa::find(db, org_id, agent_id);
    if (!a) return not_found("Agent not found.");
    auto t = sa::type_by_id(db, a->type_id);
    if (!t) return not_found("Agent not found.");
    if (auto no = refusal(db, *a, *t)) return *no;
    // The agent's own preview setting forces a preview even when the caller asked for a live run.
    auto run = new_run(*a, dry_run || a->dry_run, trigger, by);
    sa::insert_run(db, run);
    tx.commit();
    return run.id;
}

Result<std::string> start_manual(store::Connection& db, const store::Pool& pool, const Member& who,
                                 const std::string& id, bool dry_run) {
    auto run = store_run(db, who.org_id, id, dry_run, "manual", who.id);
    if (!run) return run.error();
    // The worker starts only after store_run has committed the run row.
    start_worker(pool, who.org_id, run.value());
    return run.value();
}

int start_due(store::Connection& db, const store::Pool& pool) {
    int started = 0;
    // Agents whose next run is due. Each one is read again under the lock, because the due list
    // was read outside it.
    for (const auto& due : sa::due(db, now_iso())) {
        sa::RunRow run;
        {
            std::lock_guard lock(start_mutex());
            store::Transaction tx(db, due.org_id);
            auto a = sa::find(db, due.org_id, due.id);
            auto t = a ? sa::type_by_id(db, a->type_id) : std::nullopt;
            if (!a || !t) continue;
            // When the service is full, the remaining due agents keep their next_run_at unchanged,
            // so the next tick finds them again.
            if (sa::running_count(db) >= kMaxRunsAtOnce) break;  // the next minute takes it
            // A refused agent keeps its next_run_at as well, so it is considered again on the next
            // tick.
            if (refusal(db, *a, *t)) continue;
            run = new_run(*a, a->dry_run, "scheduled", std::nullopt);
            sa::insert_run(db, run);
            // The next time is counted from now, not from the previous due time.
            a->next_run_at = format_instant(now() + std::chrono::minutes(a->interval_minutes));
            sa::update(db, *a, now_iso());
            tx.commit();
        }
        // The worker is started after the lock is released and the transaction committed.
        start_worker(pool, run.org_id, run.id);
        ++started;
    }
    return started;
}

std::int64_t fail_interrupted(store::Connection& db) {
    store::Transaction tx(db);
    // Every run still marked running is failed; the call takes no organisation id.
    auto n = sa::fail_running(db, "The service stopped while this run was under way.", now_iso());
    tx.commit();
    return n;
}

void wait_for_runs() {
    jobs::wait_for_all();
}

}  // namespace rotaly::agents
