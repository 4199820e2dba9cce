/*
 * Manages an organisation's hired scheduling agents and the operator catalogue of agent types they
 * are hired from. Each agent row is read together with its type row through load, and the agent
 * endpoints then validate the request, change a copy of the row and write it only if same_settings
 * sees a difference. A static tool registry bounds the tools each runnable type code may enable,
 * and an agent's allowed tools must in turn be a subset of its type's enabled tools. Run history
 * is shown per agent, and a run's changes are undone through its change set, one action at a time
 * or all open actions together.
 */
#include "domain/agents.hpp"

#include <algorithm>
#include <regex>
#include <set>

#include "domain/change_sets.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::agents {

using nlohmann::json;
namespace sa = store::agents;

namespace {

// Reads stored JSON tool-key text without throwing: unparsable text is not an array and gives an
// empty list, and non-string entries are dropped, so '["a",1,"b"]' gives {"a","b"}.
std::vector<std::string> parse_list(const std::string& text) {
    std::vector<std::string> out;
    auto j = json::parse(text, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& v : j)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Inverse of parse_list; produces the JSON array text kept in enabled_tools and allowed_tools.
std::string list_text(const std::vector<std::string>& list) {
    return json(list).dump();
}

// Counts UTF-8 code points by skipping continuation bytes (top bits 10), so "é" (bytes 0xC3 0xA9)
// counts as 1; this keeps the instructions limit in characters, not bytes.
std::size_t characters(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Formats the instant the given number of minutes from now; callers compare the result as text
// against next_run_at.
std::string plus_minutes(std::int64_t minutes) {
    return format_instant(now() + std::chrono::minutes(minutes));
}

// Every failure gives the same message, so a malformed id, an agent of another organisation and an
// agent whose type row is gone all look alike to the caller; the agent lookup is scoped by org_id.
Result<std::pair<sa::AgentRow, sa::TypeRow>> load(store::Connection& db, const std::string& org_id,
                                                  const std::string& id) {
    if (!looks_like_id(id)) return not_found("Agent not found.");
    auto a = sa::find(db, org_id, id);
    if (!a) return not_found("Agent not found.");
    auto t = sa::type_by_id(db, a->type_id);
    if (!t) return not_found("Agent not found.");
    return std::make_pair(*a, *t);
}

// Nothing to store: a change to the value it already has writes nothing (and leaves no trail).
bool same_settings(const sa::AgentRow& x, const sa::AgentRow& y) {
    // stopped_at and stopped_by are not compared; pause sets them only when enabled also flips, so
    // that change already forces the write.
    return x.status == y.status && x.enabled == y.enabled && x.dry_run == y.dry_run &&
           x.interval_minutes == y.interval_minutes && x.horizon_days == y.horizon_days &&
           x.instructions == y.instructions && x.allowed_tools == y.allowed_tools &&
           x.paused_until == y.paused_until && x.consecutive_failures == y.consecutive_failures &&
           x.next_run_at == y.next_run_at;
}

// Merges the agent's own settings with its type's display fields; absent optional instants become
// null, and available_tools shows the type's enabled tools beside the agent's chosen subset.
json detail_json(const sa::AgentRow& a, const sa::TypeRow& t) {
    return {{"id", a.id},
            {"agent_type_code", t.code},
            {"name", t.name},
            {"tagline", t.tagline},
            {"icon", t.icon},
            {"status", a.status},
            {"enabled", a.enabled},
            {"dry_run", a.dry_run},
            {"last_run_at", a.last_run_at ? json(*a.last_run_at) : json(nullptr)},
            {"next_run_at", a.next_run_at},
            {"paused_until", a.paused_until ? json(*a.paused_until) : json(nullptr)},
            {"consecutive_failures", a.consecutive_failures},
            {"interval_minutes", a.interval_minutes},
            {"horizon_days", a.horizon_days},
            {"instructions", a.instructions},
            {"available_tools", parse_list(t.enabled_tools)},
            {"allowed_tools", parse_list(a.allowed_tools)}};
}

}  // namespace

// Static registry of every tool key, whether it writes, and for writing tools a code such as
// shifts.create; read-only tools carry an empty code.
const std::vector<Tool>& tools() {
    static const std::vector<Tool> list = {
        {"list_unfilled_shifts", false, ""},
        {"get_shift", false, ""},
        {"list_staff", false, ""},
        {"get_staff_availability", false, ""},
        {"list_time_off", false, ""},
        {"recommend_staff", false, ""},
        {"list_pending_requests", false, ""},
        {"create_shift", true, "shifts.create"},
        {"update_shift", true, "shifts.edit"},
        {"assign_staff", true, "shifts.reassign"},
        {"unassign_staff", true, "shifts.reassign"},
        {"open_shift_for_pickup", true, "shifts.edit"},
        {"approve_claim", true, "claims.manage"},
        {"decline_claim", true, "claims.manage"},
        {"approve_swap", true, "swaps.manage"},
        {"approve_time_off", true, "time_off.manage"},
        {"decline_time_off", true, "time_off.manage"},
        {"finish", false, ""},
    };
    return list;
}

// Linear search; returns null for an unknown key, otherwise a pointer into the static list that
// stays valid for the program's life.
const Tool* find_tool(const std::string& key) {
    for (const auto& t : tools())
        if (t.key == key) return &t;
    return nullptr;
}

const std::vector<std::string>& runnable_codes() {
    static const std::vector<std::string> codes = {"shift_filler", "request_desk"};
    return codes;
}

// Any code other than these two gets an empty list, so save_type rejects every enabled_tools entry
// for such a type. Every key listed here also appears in tools(), which admin_type_list relies on.
std::vector<std::string> tools_of_code(const std::string& code) {
    if (code == "shift_filler")
        return {
            "list_unfilled_shifts",  "get_shift", "list_staff", "recommend_staff", "assign_staff",
            "open_shift_for_pickup", "finish"};
    if (code == "request_desk")
        return {"list_pending_requests", "get_shift",        "list_time_off",
                "approve_claim",         "decline_claim",    "approve_swap",
                "approve_time_off",      "decline_time_off", "finish"};
    return {};
}

// Only delisted types are dropped; inactive types stay listed, and hire then refuses them.
std::vector<sa::TypeRow> catalogue(store::Connection& db) {
    auto all = sa::types(db);
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& t) { return t.delisted; }),
              all.end());
    return all;
}

std::vector<sa::AgentRow> list(store::Connection& db, const std::string& org_id) {
    return sa::of_org(db, org_id);
}

// A delisted type is reported as unknown and an inactive one as not hireable yet. The new agent
// starts enabled and in dry run with every tool its type enables; a default interval of zero or
// less falls back to 60, so a type default of 0 hired at 09:00 first runs at 10:00.
Result<sa::AgentRow> hire(store::Connection& db, const Member& who, const std::string& code) {
    auto t = sa::type_by_code(db, code);
    if (!t || t->delisted) return not_found("Unknown agent type: " + code);
    if (!t->active) return conflict(t->name + " cannot be hired yet.");
    sa::AgentRow a;
    a.id = new_id();
    a.org_id = who.org_id;
    a.type_id = t->id;
    a.dry_run = true;
    a.enabled = true;
    a.interval_minutes = t->default_interval_minutes > 0 ? t->default_interval_minutes : 60;
    a.horizon_days = 14;
    a.allowed_tools = t->enabled_tools;
    a.created_at = now_iso();
    a.next_run_at = plus_minutes(a.interval_minutes);
    store::Transaction tx(db, who.org_id);
    // A false insert is reported as already hired; returning here skips the commit.
    if (!sa::insert(db, a)) return conflict(t->name + " is already hired.");
    tx.commit();
    return a;
}

Result<json> detail(store::Connection& db, const std::string& org_id, const std::string& id) {
    auto l = load(db, org_id, id);
    if (!l) return l.error();
    return detail_json(l.value().first, l.value().second);
}

// Exactly one setting per request: {"dry_run":true,"horizon_days":7} is refused. The transaction
// is opened before load so that the read and the write share it.
Result<json> update(store::Connection& db, const Member& who, const std::string& id,
                    const json& body) {
    static const std::vector<std::string> fields = {"dry_run", "interval_minutes", "horizon_days",
                                                    "instructions", "allowed_tools"};
    if (!body.is_object()) return invalid("The body must be a JSON object");
    if (body.size() != 1 ||
        std::find(fields.begin(), fields.end(), body.begin().key()) == fields.end())
        return invalid(
            "Send exactly one of dry_run, interval_minutes, horizon_days, instructions, "
            "allowed_tools");
    store::Transaction tx(db, who.org_id);
    auto l = load(db, who.org_id, id);
    if (!l) return l.error();
    auto [a, t] = l.value();
    // A canceled agent is frozen; pause and cancel refuse it too, so nothing in this file undoes a
    // cancel.
    if (a.status == "canceled") return conflict("A canceled agent cannot be changed.");
    const auto& key = body.begin().key();
    const auto& v = body.begin().value();
    if (key == "dry_run") {
        if (!v.is_boolean()) return invalid("dry_run must be true or false");
        a.dry_run = v.get<bool>();
    } else if (key == "interval_minutes" || key == "horizon_days") {
        bool interval = key == "interval_minutes";
        std::int64_t lo = interval ? kMinInterval : kMinHorizon;
        std::int64_t hi = interval ? kMaxInterval : kMaxHorizon;
        // is_number_integer refuses 30.0 as well as text, so a float is rejected even when it is
        // whole.
        if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
            return invalid(key + " must be a whole number from " + std::to_string(lo) + " to " +
                           std::to_string(hi));
        if (interval) {
            a.interval_minutes = v.get<std::int64_t>();
            // A shorter interval can pull the next run earlier but never pushes it later: with the
            // next run due in 50 minutes, a new interval of 30 moves it to 30 minutes from now,
            // while 120 leaves it unchanged.
            auto sooner = plus_minutes(a.interval_minutes);
            if (sooner < a.next_run_at) a.next_run_at = sooner;
        } else {
            a.horizon_days = v.get<std::int64_t>();
        }
    } else if (key == "instructions") {
        if (!v.is_string()) return invalid("instructions must be text");
        if (characters(v.get<std::string>()) > kMaxInstructions)
            return invalid("instructions may hold at most 4,000 characters");
        a.instructions = v.get<std::string>();
    } else {
        if (!v.is_array()) return invalid("allowed_tools must be a list of tool keys");
        // Keys outside the type's enabled tools are all collected so the error names them
        // together, and duplicates keep only their first position:
        // ["get_shift","x","get_shift","y"] fails with "x, y". An empty array is accepted and
        // leaves the agent without tools.
        auto available = parse_list(t.enabled_tools);
        std::vector<std::string> chosen, unknown;
        for (const auto& k : v) {
            if (!k.is_string()) return invalid("allowed_tools must be a list of tool keys");
            auto s = k.get<std::string>();
            if (std::find(available.begin(), available.end(), s) == available.end())
                unknown.push_back(s);
            else if (std::find(chosen.begin(), chosen.end(), s) == chosen.end())
                chosen.push_back(s);
        }
        if (!unknown.empty()) {
            std::string names;
            for (const auto& u : unknown) names += (names.empty() ? "" : ", ") + u;
            return invalid("This agent cannot be given: " + names);
        }
        a.allowed_tools = list_text(chosen);
    }
    // Compared against the row as loaded; an unchanged value writes and commits nothing, yet the
    // response is still built.
    if (!same_settings(a, l.value().first)) {
        sa::update(db, a, now_iso());
        tx.commit();
    }
    return detail_json(a, t);
}

// paused=true switches the agent off, recording who stopped it and when only on the transition
// from enabled. Resuming clears paused_until and the failure count, so resuming an already enabled
// agent still writes when it had failures.
Result<json> pause(store::Connection& db, const Member& who, const std::string& id, bool paused) {
    store::Transaction tx(db, who.org_id);
    auto l = load(db, who.org_id, id);
    if (!l) return l.error();
    auto [a, t] = l.value();
    if (a.status == "canceled") return conflict("A canceled agent cannot be switched on or off.");
    if (paused) {
        if (a.enabled) {
            a.stopped_at = now_iso();
            a.stopped_by = who.full_name;
        }
        a.enabled = false;
    } else {
        a.enabled = true;
        a.paused_until.reset();
        a.consecutive_failures = 0;
        // An overdue next run is moved to one interval from now instead of being kept in the past.
        if (a.next_run_at < now_iso()) a.next_run_at = plus_minutes(a.interval_minutes);
    }
    if (!same_settings(a, l.value().first)) {
        sa::update(db, a, now_iso());
        tx.commit();
    }
    return detail_json(a, t);
}

// Unlike update and pause, cancel always writes, since the status check above guarantees a change.
Status cancel(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto l = load(db, who.org_id, id);
    if (!l) return l.error();
    auto a = l.value().first;
    if (a.status == "canceled") return conflict("This agent is already canceled.");
    a.status = "canceled";
    a.stopped_at = now_iso();
    a.stopped_by = who.full_name;
    sa::update(db, a, now_iso());
    tx.commit();
    return ok();
}

Result<std::vector<sa::RunRow>> runs(store::Connection& db, const std::string& org_id,
                                     const std::string& agent_id) {
    // Checks that the agent exists in this organisation first, so an unknown agent yields
    // not-found rather than an empty list.
    auto l = load(db, org_id, agent_id);
    if (!l) return l.error();
    return sa::runs_of(db, org_id, agent_id);
}

json run_json(const sa::RunRow& r) {
    // Optional run fields are emitted as null when absent.
    auto opt = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
    return {{"id", r.id},
            {"started_at", r.started_at},
            {"finished_at", opt(r.finished_at)},
            {"status", r.status},
            {"dry_run", r.dry_run},
            {"trigger", r.trigger},
            {"summary", opt(r.summary)},
            {"error", opt(r.error)},
            {"iterations", r.iterations},
            {"prompt_tokens", r.prompt_tokens},
            {"completion_tokens", r.completion_tokens},
            {"cost_cents", r.cost_cents}};
}

Result<json> run_detail(store::Connection& db, const std::string& org_id,
                        const std::string& agent_id, const std::string& run_id) {
    auto l = load(db, org_id, agent_id);
    if (!l) return l.error();
    if (!looks_like_id(run_id)) return not_found("Run not found.");
    auto r = sa::find_run(db, org_id, run_id);
    // A run of another agent in the same organisation is reported as not found, the same as a
    // missing one.
    if (!r || r->agent_id != agent_id) return not_found("Run not found.");
    json actions = json::array();
    for (const auto& a : sa::actions_of(db, org_id, run_id)) {
        // Undo is offered only for a successful, undoable action that is not yet reverted and came
        // from a run that was not a dry run.
        bool can_undo = a.undoable && a.outcome == "ok" && !a.reverted_at && !r->dry_run;
        actions.push_back({{"id", a.id},
                           {"tool", a.tool},
                           {"input", json::parse(a.input, nullptr, false)},
                           {"description", a.description},
                           {"changes", json::parse(a.changes, nullptr, false)},
                           {"outcome", a.outcome},
                           {"error", a.error ? json(*a.error) : json(nullptr)},
                           {"undo", can_undo},
                           {"reverted_at", a.reverted_at ? json(*a.reverted_at) : json(nullptr)}});
    }
    json steps = json::array();
    for (const auto& s : sa::steps_of(db, org_id, run_id))
        steps.push_back({{"seq", s.seq}, {"kind", s.kind}, {"text", s.text}, {"at", s.created_at}});
    auto out = run_json(*r);
    out["actions"] = actions;
    out["steps"] = steps;
    return out;
}

namespace {

// Same agent and run ownership checks as run_detail, returning the run row for the revert paths.
Result<sa::RunRow> run_of_agent(store::Connection& db, const std::string& org_id,
                                const std::string& agent_id, const std::string& run_id) {
    auto l = load(db, org_id, agent_id);
    if (!l) return l.error();
    if (!looks_like_id(run_id)) return not_found("Run not found.");
    auto r = sa::find_run(db, org_id, run_id);
    if (!r || r->agent_id != agent_id) return not_found("Run not found.");
    return *r;
}

// ChangeRow action_id is optional; an empty one never equals action_id, so rows not tied to any
// action are left out.
std::vector<store::change_sets::ChangeRow> rows_of_action(
    const std::vector<store::change_sets::ChangeRow>& rows, const std::string& action_id) {
    std::vector<store::change_sets::ChangeRow> out;
    for (const auto& r : rows)
        if (r.action_id == action_id) out.push_back(r);
    return out;
}

}  // namespace

// The action is found by organisation, then its run must belong to the given agent, otherwise it
// is reported as not found. A repeated undo gets its own conflict before the general eligibility
// checks.
Status revert_action(store::Connection& db, const Member& who, const std::string& agent_id,
                     const std::string& action_id) {
    if (!looks_like_id(action_id)) return not_found("Action not found.");
    store::Transaction tx(db, who.org_id);
    auto action = sa::find_action(db, who.org_id, action_id);
    if (!action) return not_found("Action not found.");
    auto run = run_of_agent(db, who.org_id, agent_id, action->run_id);
    if (!run) return not_found("Action not found.");
    if (action->reverted_at) return conflict("This change was already undone.");
    if (action->outcome != "ok" || !action->undoable || !run.value().change_set_id)
        return conflict("Only a change the agent made can be undone.");
    auto rows = rows_of_action(
        store::change_sets::rows_of_set(db, who.org_id, *run.value().change_set_id), action_id);
    // An action with no recorded change rows cannot be undone even when flagged undoable.
    if (rows.empty()) return conflict("Only a change the agent made can be undone.");
    // If undoing the rows fails the action stays unmarked and the transaction is left uncommitted.
    if (auto st = change_sets::undo(db, who, rows); !st) return st.error();
    sa::set_reverted(db, who.org_id, action_id, now_iso(), who.id);
    tx.commit();
    return ok();
}

// Undoes every action of a finished, non-dry run that is still open, then marks those actions and
// the change set as undone with one shared timestamp.
Status revert_run(store::Connection& db, const Member& who, const std::string& agent_id,
                  const std::string& run_id) {
    store::Transaction tx(db, who.org_id);
    auto run = run_of_agent(db, who.org_id, agent_id, run_id);
    if (!run) return run.error();
    const auto& r = run.value();
    if (r.status == "running") return conflict("This run is still under way.");
    if (r.dry_run || !r.change_set_id) return conflict("This run changed nothing to undo.");
    std::set<std::string> open_actions;
    // Open means successful, undoable and not yet reverted; with three such actions of which one
    // was already undone, only the other two are gathered.
    for (const auto& a : sa::actions_of(db, who.org_id, run_id))
        if (a.outcome == "ok" && a.undoable && !a.reverted_at) open_actions.insert(a.id);
    if (open_actions.empty()) return conflict("Everything this run changed was already undone.");
    std::vector<store::change_sets::ChangeRow> rows;
    for (auto& row : store::change_sets::rows_of_set(db, who.org_id, *r.change_set_id))
        if (row.action_id && open_actions.count(*row.action_id)) rows.push_back(std::move(row));
    if (auto st = change_sets::undo(db, who, rows); !st) return st.error();
    auto at = now_iso();
    for (const auto& id : open_actions) sa::set_reverted(db, who.org_id, id, at, who.id);
    store::change_sets::set_undone(db, who.org_id, *r.change_set_id, at, who.id);
    tx.commit();
    return ok();
}

// ---- Operator side ----

json type_json(const sa::TypeRow& t) {
    // Full type record for operators; api_key_env is the name of the variable that holds the key,
    // as save_type enforces, not the key itself.
    return {{"id", t.id},
            {"code", t.code},
            {"name", t.name},
            {"tagline", t.tagline},
            {"description", t.description},
            {"icon", t.icon},
            {"provider", t.provider},
            {"model", t.model},
            {"base_url", t.base_url ? json(*t.base_url) : json(nullptr)},
            {"api_key_env", t.api_key_env},
            {"temperature", t.temperature},
            {"system_prompt", t.system_prompt},
            {"enabled_tools", parse_list(t.enabled_tools)},
            {"max_iterations", t.max_iterations},
            {"max_tokens_run", t.max_tokens_run},
            {"max_seconds_run", t.max_seconds_run},
            {"default_interval_minutes", t.default_interval_minutes},
            {"active", t.active},
            {"beta", t.beta},
            {"hired_count", t.hired_count}};
}

json admin_type_list(store::Connection& db) {
    json types = json::array();
    for (const auto& t : catalogue(db)) types.push_back(type_json(t));
    json by_code = json::object();
    for (const auto& code : runnable_codes()) {
        json list = json::array();
        for (const auto& key : tools_of_code(code))
            list.push_back({{"key", key}, {"is_write", find_tool(key)->is_write}});
        by_code[code] = list;
    }
    return {
        {"agent_types", types}, {"runnable_codes", runnable_codes()}, {"tools_by_code", by_code}};
}

// An empty id creates a type, any other id edits the stored one; fields missing from the body keep
// their current or default values.
Result<sa::TypeRow> save_type(store::Connection& db, const std::string& id, const json& body) {
    if (!body.is_object()) return invalid("The body must be a JSON object");
    sa::TypeRow t;
    if (!id.empty()) {
        if (!looks_like_id(id)) return not_found("Agent type not found");
        auto found = sa::type_by_id(db, id);
        if (!found) return not_found("Agent type not found");
        t = *found;
    }
    // An absent or null key leaves out untouched unless required, so null cannot clear a text
    // field; a non-string value is refused.
    auto text = [&](const char* key, std::string& out, bool required) -> Status {
        if (!body.contains(key) || body.at(key).is_null()) {
            if (required) return invalid(std::string(key) + " is required");
            return ok();
        }
        if (!body.at(key).is_string()) return invalid(std::string(key) + " must be text");
        out = body.at(key).get<std::string>();
        return ok();
    };
    // Only an absent key is skipped; a null value fails the integer test and is refused.
    auto number = [&](const char* key, std::int64_t& out, std::int64_t lo,
                      std::int64_t hi) -> Status {
        if (!body.contains(key)) return ok();
        const auto& v = body.at(key);
        if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
            return invalid(std::string(key) + " must be a whole number from " + std::to_string(lo) +
                           " to " + std::to_string(hi));
        out = v.get<std::int64_t>();
        return ok();
    };
    std::string code = t.code;
    if (auto st = text("code", code, id.empty()); !st) return st.error();
    if (id.empty()) {
        // One lower-case letter plus 2 to 39 more, so "ab" fails and "abc" passes.
        static const std::regex pattern("^[a-z][a-z0-9_]{2,39}$");
        if (!std::regex_match(code, pattern))
            return invalid(
                "code must start with a lower-case letter and hold 3 to 40 lower-case letters, "
                "digits or underscores");
        t.code = code;
    } else if (code != t.code) {
        return invalid("The code of an agent type cannot change");
    }
    for (auto [key, field, required] :
         {std::tuple{"name", &t.name, id.empty()}, std::tuple{"tagline", &t.tagline, false},
          std::tuple{"description", &t.description, false}, std::tuple{"icon", &t.icon, false},
          std::tuple{"provider", &t.provider, false}, std::tuple{"model", &t.model, false},
          std::tuple{"api_key_env", &t.api_key_env, false},
          std::tuple{"system_prompt", &t.system_prompt, false}})
        if (auto st = text(key, *field, required); !st) return st.error();
    // Checked after merging, so an explicit empty name is refused on edits as well as on creation.
    if (t.name.empty()) return invalid("name is required");
    if (t.provider != "openai" && t.provider != "local")
        return invalid("provider must be \"openai\" or \"local\"");
    // The whole name is optional; LOCAL_API_KEY matches, while API_KEY and my_api_key do not.
    static const std::regex key_env("^([A-Z][A-Z0-9_]*_API_KEY)?$");
    if (!std::regex_match(t.api_key_env, key_env))
        return invalid("api_key_env must be empty or the name of a variable ending in _API_KEY");
    if (body.contains("base_url")) {
        const auto& v = body.at("base_url");
        // Null or an empty string clears the base URL; otherwise an rfind at position 0 works as a
        // prefix test for the scheme.
        if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
            t.base_url.reset();
        } else if (v.is_string()) {
            auto u = v.get<std::string>();
            if (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0)
                return invalid("base_url must be an http or https address");
            t.base_url = u;
        } else {
            return invalid("base_url must be text or null");
        }
    }
    if (body.contains("temperature")) {
        const auto& v = body.at("temperature");
        // Any JSON number is accepted, integers included, from 0 to 2.
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 2)
            return invalid("temperature must be a number from 0 to 2");
        t.temperature = v.get<double>();
    }
    if (auto st = number("max_iterations", t.max_iterations, 1, 200); !st) return st.error();
    if (auto st = number("max_tokens_run", t.max_tokens_run, 0, 2000000); !st) return st.error();
    if (auto st = number("max_seconds_run", t.max_seconds_run, 5, 3600); !st) return st.error();
    if (auto st = number("default_interval_minutes", t.default_interval_minutes, kMinInterval,
                         kMaxInterval);
        !st)
        return st.error();
    for (auto [key, field] : {std::pair{"active", &t.active}, std::pair{"beta", &t.beta}})
        if (body.contains(key)) {
            if (!body.at(key).is_boolean())
                return invalid(std::string(key) + " must be true or false");
            *field = body.at(key).get<bool>();
        }
    if (body.contains("enabled_tools")) {
        const auto& v = body.at("enabled_tools");
        if (!v.is_array()) return invalid("enabled_tools must be a list of tool keys");
        // Enabled tools are bounded by what this service implements for the type's code, with the
        // same dedupe and error collection as an agent's allowed_tools.
        auto implemented = tools_of_code(t.code);
        std::vector<std::string> chosen, unknown;
        for (const auto& k : v) {
            if (!k.is_string()) return invalid("enabled_tools must be a list of tool keys");
            auto s = k.get<std::string>();
            if (std::find(implemented.begin(), implemented.end(), s) == implemented.end())
                unknown.push_back(s);
            else if (std::find(chosen.begin(), chosen.end(), s) == chosen.end())
                chosen.push_back(s);
        }
        if (!unknown.empty()) {
            std::string names;
            for (const auto& u : unknown) names += (names.empty() ? "" : ", ") + u;
            return invalid("This service has no such tools for " + t.code + ": " + names);
        }
        t.enabled_tools = list_text(chosen);
    }
    auto now = now_iso();
    // Operator changes use a transaction with no organisation.
    store::Transaction tx(db);
    if (id.empty()) {
        t.id = new_id();
        t.delisted = false;
        // A false insert is reported as a duplicate code.
        if (!sa::insert_type(db, t, now)) return conflict("An agent type with this code exists");
    } else {
        // Re-activating a delisted type clears delisted, so it returns to the catalogue.
        if (t.active) t.delisted = false;
        sa::update_type(db, t, now);
    }
    tx.commit();
    // Re-read after commit so the response shows the row as stored, including hired_count.
    return *sa::type_by_id(db, t.id);
}

// Delisting only deactivates and hides the type; its row stays, and agents already hired from it
// are not touched here.
Status delist_type(store::Connection& db, const std::string& id) {
    if (!looks_like_id(id)) return not_found("Agent type not found");
    auto t = sa::type_by_id(db, id);
    if (!t) return not_found("Agent type not found");
    t->active = false;
    t->delisted = true;
    store::Transaction tx(db);
    sa::update_type(db, *t, now_iso());
    tx.commit();
    return ok();
}

// Recent runs across all organisations, with prompt and completion tokens summed into one count.
json admin_runs(store::Connection& db, int limit) {
    json out = json::array();
    for (const auto& r : sa::recent_runs(db, limit))
        out.push_back({{"id", r.id},
                       {"started_at", r.started_at},
                       {"org_name", r.org_name},
                       {"agent_code", r.agent_code},
                       {"status", r.status},
                       {"dry_run", r.dry_run},
                       {"tokens", r.prompt_tokens + r.completion_tokens},
                       {"error", r.error ? json(*r.error) : json(nullptr)},
                       {"summary", r.summary ? json(*r.summary) : json(nullptr)}});
    return out;
}

}  // namespace rotaly::agents
