#pragma once
// SQL of office agents: the catalogue of agent types, hired agents, their runs, actions and
// steps, and the change-set journal with the record marks an undo compares. Every query of
// an organisation's rows is scoped by organisation; lists of tools travel as JSON text.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::agents {

struct TypeRow {
    std::string id;
    std::string code;
    std::string name;
    std::string tagline;
    std::string description;
    std::string icon = "Bot";
    std::string provider = "openai";
    std::string model;
    std::optional<std::string> base_url;
    std::string api_key_env;
    double temperature = 0.2;
    std::string system_prompt;
    std::string enabled_tools = "[]";  // JSON list
    std::int64_t max_iterations = 12;
    std::int64_t max_tokens_run = 60000;
    std::int64_t max_seconds_run = 120;
    std::int64_t default_interval_minutes = 60;
    bool active = false;
    bool beta = false;
    bool delisted = false;
    std::int64_t position = 0;
    std::int64_t hired_count = 0;  // organisations with a working agent of it (read only)
};

// Every type, delisted ones included, in catalogue order.
std::vector<TypeRow> types(Connection& db);
std::optional<TypeRow> type_by_id(Connection& db, const std::string& id);
std::optional<TypeRow> type_by_code(Connection& db, const std::string& code);
// False when the code is taken.
bool insert_type(Connection& db, const TypeRow& t, const std::string& now);
void update_type(Connection& db, const TypeRow& t, const std::string& now);

struct AgentRow {
    std::string id;
    std::string org_id;
    std::string type_id;
    std::string status = "active";
    bool enabled = true;
    bool dry_run = true;
    std::int64_t interval_minutes = 60;
    std::int64_t horizon_days = 14;
    std::string instructions;
    std::string allowed_tools = "[]";  // JSON list
    std::optional<std::string> paused_until;
    std::int64_t consecutive_failures = 0;
    std::string next_run_at;
    std::optional<std::string> last_run_at;
    std::optional<std::string> stopped_at;
    std::optional<std::string> stopped_by;
    std::string created_at;
};

std::vector<AgentRow> of_org(Connection& db, const std::string& org_id);
std::optional<AgentRow> find(Connection& db, const std::string& org_id, const std::string& id);
// False when a working agent of the type exists already.
bool insert(Connection& db, const AgentRow& a);
// Writes every changeable column.
void update(Connection& db, const AgentRow& a, const std::string& now);
// Agents whose turn has come: working, switched on, not backing off, of a hireable type
// that is not delisted, in an organisation that is not suspended.
std::vector<AgentRow> due(Connection& db, const std::string& now);
bool org_suspended(Connection& db, const std::string& org_id);

struct RunRow {
    std::string id;
    std::string org_id;
    std::string agent_id;
    std::string status = "running";
    bool dry_run = false;
    std::string trigger = "scheduled";
    std::optional<std::string> started_by;
    std::optional<std::string> summary;
    std::optional<std::string> error;
    std::int64_t iterations = 0;
    std::int64_t prompt_tokens = 0;
    std::int64_t completion_tokens = 0;
    std::int64_t cost_cents = 0;
    std::optional<std::string> change_set_id;
    std::string started_at;
    std::optional<std::string> finished_at;
    // Joined for the operator's list.
    std::string org_name;
    std::string agent_code;
};

void insert_run(Connection& db, const RunRow& r);
// Writes the outcome columns.
void finish_run(Connection& db, const RunRow& r);
std::optional<RunRow> find_run(Connection& db, const std::string& org_id, const std::string& id);
// Newest first.
std::vector<RunRow> runs_of(Connection& db, const std::string& org_id, const std::string& agent_id);
// Newest first, every organisation.
std::vector<RunRow> recent_runs(Connection& db, int limit);
std::int64_t running_count(Connection& db);
bool running_for_agent(Connection& db, const std::string& org_id, const std::string& agent_id);
// Every run left `running` becomes `failed` with the summary; answers how many.
std::int64_t fail_running(Connection& db, const std::string& summary, const std::string& now);

// Moves a finished run and its actions and steps to another time (the demo's history).
void move_run(Connection& db, const std::string& org_id, const std::string& run_id,
              const std::string& started_at, const std::string& finished_at);

struct ActionRow {
    std::string id;
    std::string org_id;
    std::string run_id;
    std::int64_t seq = 0;
    std::string tool;
    std::string input = "{}";
    std::string description;
    std::string changes = "[]";
    std::string outcome;
    std::optional<std::string> error;
    bool undoable = false;
    std::optional<std::string> reverted_at;
    std::optional<std::string> reverted_by;
    std::string created_at;
};

void insert_action(Connection& db, const ActionRow& a);
std::vector<ActionRow> actions_of(Connection& db, const std::string& org_id,
                                  const std::string& run_id);
std::optional<ActionRow> find_action(Connection& db, const std::string& org_id,
                                     const std::string& id);
void set_reverted(Connection& db, const std::string& org_id, const std::string& action_id,
                  const std::string& at, const std::string& by);

struct StepRow {
    std::int64_t seq = 0;
    std::string kind;
    std::string text;
    std::string created_at;
};
void insert_step(Connection& db, const std::string& org_id, const std::string& run_id,
                 const StepRow& s);
std::vector<StepRow> steps_of(Connection& db, const std::string& org_id, const std::string& run_id);

}  // namespace rotaly::store::agents

namespace rotaly::store::change_sets {

struct SetRow {
    std::string id;
    std::string org_id;
    std::optional<std::string> run_id;
    std::string actor_kind;  // "user" or "agent"
    std::optional<std::string> actor_id;
    std::string actor_name;
    std::string created_at;
    std::optional<std::string> undone_at;
};

struct ChangeRow {
    std::string id;
    std::string set_id;
    std::optional<std::string> action_id;
    std::int64_t seq = 0;
    std::string kind;  // "shift", "claim", "time_off", "swap"
    std::string record_id;
    std::optional<std::string> before;  // JSON
    std::optional<std::string> after;   // JSON
    std::int64_t mark = 0;
    std::string created_at;
};

void insert_set(Connection& db, const SetRow& s);
// Inserts the set unless a set of that id exists anywhere; true when it was inserted. A
// client-made id that another organisation holds is never read, only refused.
bool insert_set_if_new(Connection& db, const SetRow& s);
// Ties the audit entries of one write transaction to the set (people's bulk changes).
void link_write(Connection& db, const std::string& org_id, const std::string& set_id,
                const std::string& write_id);
std::optional<SetRow> find_set(Connection& db, const std::string& org_id, const std::string& id);
void set_undone(Connection& db, const std::string& org_id, const std::string& id,
                const std::string& at, const std::string& by);
void insert_row(Connection& db, const std::string& org_id, const ChangeRow& r,
                const std::string& now);
// In the order written.
std::vector<ChangeRow> rows_of_set(Connection& db, const std::string& org_id,
                                   const std::string& set_id);
std::int64_t next_seq(Connection& db, const std::string& org_id, const std::string& set_id);

// The record's mark: moved on by every write of it (0 for a record never written since
// marks began).
std::int64_t mark(Connection& db, const std::string& org_id, const std::string& kind,
                  const std::string& record_id);

// The newest audit entry of a record (table and id): action, actor name, time.
struct LastChange {
    std::string action;
    std::optional<std::string> actor_name;
    std::string created_at;
};
// The state of a record an undo restores, as JSON; null when the record is gone.
//   shift:    {status, open_for_pickup, start_at, end_at, location_id, cancellation_reason,
//              payroll_approved, billing_approved, assigned: [staff ids, sorted]}
//   claim:    {status, decided_at, decided_by, staff_id, shift_id}
//   time_off: {status, decided_at, decided_by, manager_note, staff_id, start_date, end_date}
//   swap:     {status, decided_at, decided_by, requester_staff_id, target_staff_id, shift_id}
nlohmann::json state(Connection& db, const std::string& org_id, const std::string& kind,
                     const std::string& record_id);
// Puts a request's decision columns back as `before` holds them (claim, time_off, swap).
void restore_decision(Connection& db, const std::string& org_id, const std::string& kind,
                      const std::string& record_id, const nlohmann::json& before);
// Puts a shift's status and cancellation reason back (the undo of a publish or a cancel).
void restore_status(Connection& db, const std::string& org_id, const std::string& shift_id,
                    const std::string& status, const std::optional<std::string>& reason);
// The newest clock event on a shift: its type and time.
std::optional<std::pair<std::string, std::string>> last_clock(Connection& db,
                                                              const std::string& org_id,
                                                              const std::string& shift_id);

std::optional<LastChange> last_change(Connection& db, const std::string& org_id,
                                      const std::vector<std::string>& tables,
                                      const std::string& record_id);

}  // namespace rotaly::store::change_sets
