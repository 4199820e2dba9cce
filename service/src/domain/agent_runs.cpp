// Runs of office agents: starting them (by hand or on the minute tick), the run workers,
// the deterministic planner of the built-in agent types, limits, preview and back-off.
//
// A preview runs the very same steps inside one transaction that is rolled back at the end,
// so later steps see the earlier would-be changes and a live run started on the same
// schedule makes the same changes. A live run makes each change in its own short
// transaction, together with its action row and its change-set rows.

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "domain/agents.hpp"
#include "domain/change_sets.hpp"
#include "domain/eligibility.hpp"
#include "domain/jobs.hpp"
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

// ---- Run workers ----

void start_worker(const store::Pool& pool, const std::string& org_id, const std::string& run_id) {
    jobs::start(pool, "agent run " + run_id,
                [org_id, run_id](store::Connection& db) { execute(db, org_id, run_id); });
}

// Serialises the service-wide count of runs under way with the start of a new one.
std::mutex& start_mutex() {
    static std::mutex m;
    return m;
}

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
    if (a.status == "canceled") return conflict("A canceled agent cannot run.");
    if (t.delisted || !t.active)
        return conflict(t.name + " is no longer offered, so its agents do not run.");
    if (sa::org_suspended(db, a.org_id))
        return conflict("This organisation is suspended; its agents do not run.");
    if (sa::running_for_agent(db, a.org_id, a.id))
        return conflict("This agent is already running.");
    if (sa::running_count(db) >= kMaxRunsAtOnce)
        return conflict("Two agent runs are already under way. Try again in a minute.");
    return std::nullopt;
}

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

struct Run {
    Run(store::Connection& c, sa::RunRow r, sa::AgentRow a, sa::TypeRow t, Member m)
        : db(c), run(std::move(r)), agent(std::move(a)), type(std::move(t)), who(std::move(m)) {}
    store::Connection& db;
    sa::RunRow run;
    sa::AgentRow agent;
    sa::TypeRow type;
    Member who;
    std::set<std::string> offered;
    bool preview = false;
    Instant deadline{};
    std::string status = "completed";
    std::vector<std::string> notes;  // lines of the summary after the changes
    std::set<std::string> denied;
    int changes = 0;
    int steps = 0;
    std::int64_t seq = 0;
    std::int64_t step_seq = 0;
    std::vector<sa::ActionRow> pending_actions;  // written at the end (reads, previews)
    std::vector<sa::StepRow> pending_steps;
    std::vector<std::string> made;  // descriptions of the changes made or previewed
    int errors = 0;

    bool offers(const std::string& tool) const { return offered.count(tool) > 0; }
};

void note(Run& r, const std::string& kind, const std::string& text) {
    r.pending_steps.push_back({++r.step_seq, kind, text, now_iso()});
}

void skip(Run& r, const std::string& reason) {
    r.status = "skipped";
    r.notes = {reason};
}

// The next step (one shift or one request), or false when a step or time limit is reached.
bool begin_step(Run& r) {
    if (r.steps >= r.type.max_iterations) {
        r.status = "aborted";
        r.notes.push_back("Stopped early: reached the limit of " +
                          std::to_string(r.type.max_iterations) + " steps.");
        note(r, "limit", r.notes.back());
        return false;
    }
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

void read(Run& r, const std::string& tool, const json& input, const std::string& description) {
    auto a = new_action(r, tool, input, description);
    a.outcome = "ok";
    r.pending_actions.push_back(std::move(a));
}

// Who switched the agent off or cancelled it since the run began, if anyone.
std::optional<std::string> stopped_by(Run& r) {
    auto a = sa::find(r.db, r.run.org_id, r.agent.id);
    if (!a) return std::string("the agent was removed");
    if (a->stopped_at && *a->stopped_at >= r.run.started_at)
        return "Stopped by " + a->stopped_by.value_or("someone");
    return std::nullopt;
}

Go write(Run& r, const std::string& tool, const json& input, const std::string& description,
         const std::vector<std::pair<std::string, std::string>>& records,
         const std::function<Status()>& change) {
    auto a = new_action(r, tool, input, description);
    if (r.changes >= kMaxChanges) {
        a.outcome = "capped";
        a.error = "The run reached its limit of " + std::to_string(kMaxChanges) + " changes.";
        r.pending_actions.push_back(a);
        r.status = "aborted";
        r.notes.push_back("Stopped early: reached the limit of " + std::to_string(kMaxChanges) +
                          " changes.");
        return Go::stop;
    }
    const Tool* t = find_tool(tool);
    if (t && !t->permission.empty() && !r.who.can(t->permission)) {
        a.outcome = "denied";
        a.error = "The scheduler role does not hold " + t->permission + ".";
        r.denied.insert(tool + " (" + t->permission + ")");
        r.pending_actions.push_back(a);
        return Go::on;
    }
    if (auto by = stopped_by(r)) {
        r.status = "aborted";
        r.notes.push_back(*by);
        return Go::stop;
    }
    store::Transaction tx(r.db, r.run.org_id);
    auto touched = change_sets::before(r.db, r.run.org_id, records);
    Status st = ok();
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
        a.changes = change_sets::changes(r.db, r.run.org_id, touched).dump();
        ++r.changes;
        r.made.push_back(description);
        if (r.preview) {
            a.outcome = "skipped";
        } else {
            a.outcome = "ok";
            a.undoable = true;
            if (!r.run.change_set_id)
                r.run.change_set_id = change_sets::open(r.db, r.run.org_id, r.run.id, "agent",
                                                        r.agent.id, r.type.name);
            change_sets::journal(r.db, r.run.org_id, *r.run.change_set_id, a.id, touched);
        }
    }
    if (r.preview) {
        r.pending_actions.push_back(a);
    } else {
        sa::insert_action(r.db, a);
    }
    tx.commit();
    return Go::on;
}

Status status_of(const Result<std::vector<std::string>>& r) {
    if (!r) return r.error();
    return ok();
}

// ---- Shift Filler ----

void fill_shifts(Run& r) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    if (!r.offers("list_unfilled_shifts"))
        return skip(r, "It may not see which shifts still need staff, so it had nothing to do.");
    auto from = now_iso();
    auto to = format_instant(now() + std::chrono::hours(24 * r.agent.horizon_days));
    std::vector<store::ShiftRow> open;
    for (auto& s : store::shifts::starting_between(db, org, from, to)) {
        if (s.status != "draft" && s.status != "published") continue;
        if (!store::assignments::of_shift(db, org, s.id).empty()) continue;
        open.push_back(std::move(s));
    }
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
        return a.start_at != b.start_at ? a.start_at < b.start_at : a.id < b.id;
    });
    std::string days = std::to_string(r.agent.horizon_days) + " days";
    if (open.empty()) return skip(r, "No unfilled shifts in the next " + days + ".");
    auto pol = shifts::load_policy(db, org);
    auto inside_cutoff = [&](const store::ShiftRow& s) {
        auto start = zones::parse_instant(s.start_at);
        return start && policy::check_cutoff(pol, policy::Gate::reassign, *start, zones::now());
    };
    // People who asked for time off are not put on those days while the request is open.
    auto org_zone = zones::find_zone(store::shift_people::org_zone(db, org));
    if (!org_zone) org_zone = zones::find_zone("UTC");
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> asked_off;
    for (const auto& l : requests::time_off::list(db, org, {std::string("pending"), std::nullopt}))
        asked_off[l.row.staff_id].push_back({l.row.start_date, l.row.end_date});
    auto day_of = [&](const std::string& start_at) {
        auto t = zones::parse_instant(start_at);
        return t ? zones::format_date(zones::local_date_of(org_zone, *t)) : std::string();
    };
    std::string shift_day;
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
    for (const auto& s : open) {
        if (inside_cutoff(s) || claimed(s)) continue;
        shift_day = day_of(s.start_at);
        if (!s.open_for_pickup) any = true;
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
    read(r, "list_unfilled_shifts", {{"horizon_days", r.agent.horizon_days}},
         "Found " + std::to_string(open.size()) + " unfilled shift" +
             (open.size() == 1 ? "" : "s") + " in the next " + days);
    for (const auto& s : open) {
        if (!begin_step(r)) return;
        auto span = change_sets::shift_span(db, org, s.id);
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
        if (r.offers("recommend_staff")) {
            auto ranked = recommend::for_shift(db, r.who, s.id);
            if (!ranked) {
                note(r, "decision", span + ": " + ranked.error().message);
                continue;
            }
            read(r, "recommend_staff", {{"shift_id", s.id}},
                 "Scored " + std::to_string(ranked.value().size()) + " candidates for " + span);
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
            auto staff_id = pick->staff_id;
            if (write(r, "assign_staff", {{"shift_id", s.id}, {"staff_id", staff_id}},
                      "Assign " + pick->full_name + " to " + span, {{"shift", s.id}}, [&] {
                          return status_of(
                              shifts::assign(db, r.who, s.id, staff_id, shifts::Scope::this_only));
                      }) == Go::stop)
                return;
        } else if (s.open_for_pickup) {
            note(r, "decision", span + ": nobody fits; already offered for pickup." + skipped_text);
        } else if (!r.offers("open_shift_for_pickup")) {
            note(r, "decision",
                 span + ": nobody fits, and it may not offer shifts for pickup." + skipped_text);
        } else {
            note(r, "decision", span + ": nobody fits; offering it for pickup." + skipped_text);
            if (write(r, "open_shift_for_pickup", {{"shift_id", s.id}, {"open", true}},
                      "Offer " + span + " for staff to claim", {{"shift", s.id}}, [&]() -> Status {
                          auto res = shifts::set_open_for_pickup(db, r.who, s.id, true);
                          if (!res) return res.error();
                          return ok();
                      }) == Go::stop)
                return;
        }
    }
}

// ---- Request Desk ----

std::string reasons_of(const eligibility::Entry& e, bool hard_only) {
    std::string out;
    for (const auto& reason : e.reasons) {
        if (hard_only && reason.code == "outside_availability") continue;
        out += (out.empty() ? "" : "; ") + reason.text;
    }
    return out;
}

void decide_requests(Run& r) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    if (!r.offers("list_pending_requests"))
        return skip(r, "It may not see pending requests, so it had nothing to do.");
    auto horizon_end = format_instant(now() + std::chrono::hours(24 * r.agent.horizon_days));
    auto org_zone = zones::find_zone(store::shift_people::org_zone(db, org));
    if (!org_zone) org_zone = zones::find_zone("UTC");
    auto today = zones::format_date(zones::local_date_of(org_zone, zones::now()));
    auto last_day = zones::format_date(zones::local_date_of(
        org_zone, zones::now() + std::chrono::hours(24 * r.agent.horizon_days)));
    auto now_text = now_iso();

    std::vector<store::requests::ClaimRow> claims;
    for (auto& l : requests::claims::list(db, org, {std::string("pending"), std::nullopt}))
        if (l.row.shift.start_at > now_text && l.row.shift.start_at <= horizon_end)
            claims.push_back(l.row);
    std::vector<store::requests::SwapRow> swaps;
    for (auto& s : requests::swaps::list(db, org, {std::string("accepted_by_staff"), std::nullopt}))
        if (s.shift.start_at > now_text && s.shift.start_at <= horizon_end) swaps.push_back(s);
    std::vector<store::requests::TimeOffRow> offs;
    for (auto& l : requests::time_off::list(db, org, {std::string("pending"), std::nullopt}))
        if (l.row.start_date <= last_day) offs.push_back(l.row);
    auto oldest = [](const auto& a, const auto& b) {
        return a.created_at != b.created_at ? a.created_at < b.created_at : a.id < b.id;
    };
    std::sort(claims.begin(), claims.end(), oldest);
    std::sort(swaps.begin(), swaps.end(), oldest);
    std::sort(offs.begin(), offs.end(), oldest);
    auto total = claims.size() + swaps.size() + offs.size();
    std::string days = std::to_string(r.agent.horizon_days) + " days";
    if (total == 0) return skip(r, "No pending requests in the next " + days + ".");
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
        auto current = store::requests::claims::find(db, org, c.id);
        if (!current || current->status != "pending") {
            note(r, "decision", what + ": already decided.");
            continue;
        }
        if (inside_cutoff(c.shift.start_at)) {
            note(r, "decision", what + ": inside the reassignment cut-off; left for a person.");
            continue;
        }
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
            note(r, "decision", what + ": breaks no rule; approving the earliest claim.");
            std::vector<std::pair<std::string, std::string>> records;
            for (const auto& other :
                 store::requests::claims::pending_of_shift(db, org, c.shift.shift_id))
                records.push_back({"claim", other.id});
            records.push_back({"shift", c.shift.shift_id});
            if (write(r, "approve_claim", {{"claim_id", c.id}}, "Approve " + what, records,
                      [&] { return requests::claims::approve(db, r.who, c.id); }) == Go::stop)
                return;
        } else {
            if (!r.offers("decline_claim")) {
                note(r, "decision", what + ": " + hard + "; it may not decline claims.");
                continue;
            }
            note(r, "decision", what + ": " + hard + "; declining.");
            if (write(r, "decline_claim", {{"claim_id", c.id}}, "Decline " + what + ": " + hard,
                      {{"claim", c.id}},
                      [&] { return requests::claims::decline(db, r.who, c.id); }) == Go::stop)
                return;
        }
    }

    for (const auto& s : swaps) {
        if (!begin_step(r)) return;
        auto span = change_sets::shift_span(db, org, s.shift.shift_id);
        auto what = "the swap of " + span + " from " + s.requester_name + " to " +
                    s.target_name.value_or("a colleague");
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
        if (!hard.empty() || !r.offers("approve_swap")) {
            note(r, "decision",
                 what + ": " + (hard.empty() ? "it may not approve swaps" : hard) +
                     "; left for a manager.");
            continue;
        }
        note(r, "decision", what + ": breaks no rule; approving.");
        if (write(r, "approve_swap", {{"swap_id", s.id}}, "Approve " + what,
                  {{"swap", s.id}, {"shift", s.shift.shift_id}},
                  [&] { return requests::swaps::approve(db, r.who, s.id); }) == Go::stop)
            return;
    }

    for (const auto& t : offs) {
        if (!begin_step(r)) return;
        auto what =
            t.staff_name + "'s time off " + requests::rules::days_text(t.start_date, t.end_date);
        if (t.start_date < today) {
            if (!r.offers("decline_time_off")) {
                note(r, "decision",
                     what + ": its first day has passed; it may not decline time off.");
                continue;
            }
            note(r, "decision", what + ": its first day has passed; declining.");
            std::optional<std::string> why =
                std::string("Declined automatically: the first day had already passed.");
            if (write(r, "decline_time_off", {{"time_off_id", t.id}},
                      "Decline " + what + ": the first day had passed", {{"time_off", t.id}}, [&] {
                          return requests::time_off::decline(db, r.who, t.id, why);
                      }) == Go::stop)
                return;
            continue;
        }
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
        if (write(r, "approve_time_off", {{"time_off_id", t.id}}, "Approve " + what,
                  {{"time_off", t.id}}, [&]() -> Status {
                      auto res = requests::time_off::approve(db, r.who, t.id, std::nullopt);
                      if (!res) return res.error();
                      return ok();
                  }) == Go::stop)
            return;
    }
}

std::string summary_of(const Run& r) {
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
        lines.push_back(d + " (taken from the scheduler role).");
    }
    if (r.errors > 0)
        lines.push_back(std::to_string(r.errors) + " change" + (r.errors == 1 ? "" : "s") +
                        " could not be made (see the actions).");
    for (const auto& x : r.notes) lines.push_back(x);
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

void finish(Run& r, const std::optional<std::string>& error) {
    auto& db = r.db;
    const auto& org = r.run.org_id;
    store::Transaction tx(db, org);
    for (const auto& a : r.pending_actions) sa::insert_action(db, a);
    for (const auto& s : r.pending_steps) sa::insert_step(db, org, r.run.id, s);
    r.run.status = r.status;
    r.run.summary = summary_of(r);
    r.run.error = error;
    r.run.iterations = r.steps;
    r.run.prompt_tokens = 0;
    r.run.completion_tokens = 0;
    r.run.cost_cents = 0;
    r.run.finished_at = now_iso();
    sa::finish_run(db, r.run);
    if (auto a = sa::find(db, org, r.agent.id)) {
        a->last_run_at = r.run.started_at;
        if (r.status == "failed") {
            ++a->consecutive_failures;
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
            a->consecutive_failures = 0;
        }
        sa::update(db, *a, now_iso());
    }
    tx.commit();
}

}  // namespace

void execute(store::Connection& db, const std::string& org_id, const std::string& run_id) {
    auto stored = sa::find_run(db, org_id, run_id);
    if (!stored || stored->status != "running") return;
    auto agent = sa::find(db, org_id, stored->agent_id);
    if (!agent) return;
    auto type = sa::type_by_id(db, agent->type_id);
    if (!type) return;
    store::ActingAs acting({std::nullopt, type->name});
    store::refresh_transaction(db);
    Member who;
    who.org_id = org_id;
    who.role = "scheduler";
    who.full_name = type->name;
    who.permissions = permissions::for_role(db, org_id, "scheduler");
    Run r(db, *stored, *agent, *type, who);
    r.preview = stored->dry_run;
    r.deadline = now() + std::chrono::seconds(std::max<std::int64_t>(type->max_seconds_run, 1));
    auto implemented = tools_of_code(type->code);
    auto enabled = parse_list(type->enabled_tools);
    for (const auto& t : parse_list(agent->allowed_tools))
        if (std::find(enabled.begin(), enabled.end(), t) != enabled.end() &&
            std::find(implemented.begin(), implemented.end(), t) != implemented.end())
            r.offered.insert(t);
    std::optional<std::string> error;
    try {
        if (sa::org_suspended(db, org_id)) {
            skip(r, "The organisation is suspended, so the agent did not run.");
        } else if (implemented.empty()) {
            r.status = "failed";
            r.notes = {"This service has no implementation of " + type->code + "."};
            error = r.notes.front();
        } else if (type->provider != "local" || type->base_url) {
            r.status = "failed";
            r.notes = {"This service runs " + type->name +
                       " only with its built-in planner (provider local, no base URL)."};
            error = r.notes.front();
        } else if (r.preview) {
            // Every would-be change is made and then rolled back with the sandbox.
            store::Transaction sandbox(db, org_id);
            type->code == "shift_filler" ? fill_shifts(r) : decide_requests(r);
        } else {
            type->code == "shift_filler" ? fill_shifts(r) : decide_requests(r);
        }
    } catch (const std::exception& e) {
        r.status = "failed";
        r.notes = {"The run failed: " + std::string(e.what())};
        error = e.what();
    }
    finish(r, error);
}

Result<std::string> store_run(store::Connection& db, const std::string& org_id,
                              const std::string& agent_id, bool dry_run, const std::string& trigger,
                              const std::optional<std::string>& by) {
    if (!looks_like_id(agent_id)) return not_found("Agent not found.");
    std::lock_guard lock(start_mutex());
    store::Transaction tx(db, org_id);
    auto a = sa::find(db, org_id, agent_id);
    if (!a) return not_found("Agent not found.");
    auto t = sa::type_by_id(db, a->type_id);
    if (!t) return not_found("Agent not found.");
    if (auto no = refusal(db, *a, *t)) return *no;
    auto run = new_run(*a, dry_run || a->dry_run, trigger, by);
    sa::insert_run(db, run);
    tx.commit();
    return run.id;
}

Result<std::string> start_manual(store::Connection& db, const store::Pool& pool, const Member& who,
                                 const std::string& id, bool dry_run) {
    auto run = store_run(db, who.org_id, id, dry_run, "manual", who.id);
    if (!run) return run.error();
    start_worker(pool, who.org_id, run.value());
    return run.value();
}

int start_due(store::Connection& db, const store::Pool& pool) {
    int started = 0;
    for (const auto& due : sa::due(db, now_iso())) {
        sa::RunRow run;
        {
            std::lock_guard lock(start_mutex());
            store::Transaction tx(db, due.org_id);
            auto a = sa::find(db, due.org_id, due.id);
            auto t = a ? sa::type_by_id(db, a->type_id) : std::nullopt;
            if (!a || !t) continue;
            if (sa::running_count(db) >= kMaxRunsAtOnce) break;  // the next minute takes it
            if (refusal(db, *a, *t)) continue;
            run = new_run(*a, a->dry_run, "scheduled", std::nullopt);
            sa::insert_run(db, run);
            a->next_run_at = format_instant(now() + std::chrono::minutes(a->interval_minutes));
            sa::update(db, *a, now_iso());
            tx.commit();
        }
        start_worker(pool, run.org_id, run.id);
        ++started;
    }
    return started;
}

std::int64_t fail_interrupted(store::Connection& db) {
    store::Transaction tx(db);
    auto n = sa::fail_running(db, "The service stopped while this run was under way.", now_iso());
    tx.commit();
    return n;
}

void wait_for_runs() {
    jobs::wait_for_all();
}

}  // namespace rotaly::agents
