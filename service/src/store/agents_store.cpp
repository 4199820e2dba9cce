/*
 * Stores the agent catalogue (types), the agents each organisation has hired, their runs, the
 * actions and steps of each run, and the change sets that group writes so they can be undone. Each
 * read pairs a column-list constant, extended with a WHERE or ORDER tail, with a read_* helper
 * that maps column positions to fields. A list and its reader must therefore change together.
 * Nearly every query outside the type catalogue is scoped by org_id. The change_sets half also
 * snapshots a shift, claim, time-off or swap record as JSON and writes decision fields back from
 * such a snapshot.
 */
#include "store/agents_store.hpp"

#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::store::agents {

namespace {

// The last column is hired_count: the number of distinct organisations holding a non-canceled
// agent of the type. An organisation with two such agents counts once.
constexpr const char* kTypeColumns =
    "SELECT t.id, t.code, t.name, t.tagline, t.description, t.icon, t.provider, t.model, "
    "t.base_url, t.api_key_env, t.temperature, t.system_prompt, t.enabled_tools, "
    "t.max_iterations, t.max_tokens_run, t.max_seconds_run, t.default_interval_minutes, "
    "t.active, t.beta, t.delisted, t.position, "
    "(SELECT COUNT(DISTINCT a.org_id) FROM agents a WHERE a.agent_type_id = t.id AND a.status "
    "<> 'canceled') FROM agent_types t ";

// The indexes follow kTypeColumns. base_url is the only optional text column, and index 21 is the
// computed hired count.
TypeRow read_type(Statement& st) {
    TypeRow t;
    t.id = st.text(0);
    t.code = st.text(1);
    t.name = st.text(2);
    t.tagline = st.text(3);
    t.description = st.text(4);
    t.icon = st.text(5);
    t.provider = st.text(6);
    t.model = st.text(7);
    t.base_url = st.opt_text(8);
    t.api_key_env = st.text(9);
    t.temperature = st.real(10);
    t.system_prompt = st.text(11);
    t.enabled_tools = st.text(12);
    t.max_iterations = st.integer(13);
    t.max_tokens_run = st.integer(14);
    t.max_seconds_run = st.integer(15);
    t.default_interval_minutes = st.integer(16);
    t.active = st.boolean(17);
    t.beta = st.boolean(18);
    t.delisted = st.boolean(19);
    t.position = st.integer(20);
    t.hired_count = st.integer(21);
    return t;
}

constexpr const char* kAgentColumns =
    "SELECT a.id, a.org_id, a.agent_type_id, a.status, a.enabled, a.dry_run, "
    "a.interval_minutes, a.horizon_days, a.instructions, a.allowed_tools, a.paused_until, "
    "a.consecutive_failures, a.next_run_at, a.last_run_at, a.stopped_at, a.stopped_by, "
    "a.created_at FROM agents a ";

// next_run_at is always text. paused_until, last_run_at and the stopped_* columns are optional.
AgentRow read_agent(Statement& st) {
    AgentRow a;
    a.id = st.text(0);
    a.org_id = st.text(1);
    a.type_id = st.text(2);
    a.status = st.text(3);
    a.enabled = st.boolean(4);
    a.dry_run = st.boolean(5);
    a.interval_minutes = st.integer(6);
    a.horizon_days = st.integer(7);
    a.instructions = st.text(8);
    a.allowed_tools = st.text(9);
    a.paused_until = st.opt_text(10);
    a.consecutive_failures = st.integer(11);
    a.next_run_at = st.text(12);
    a.last_run_at = st.opt_text(13);
    a.stopped_at = st.opt_text(14);
    a.stopped_by = st.opt_text(15);
    a.created_at = st.text(16);
    return a;
}

// These are inner joins, so a run whose organisation, agent or type row is missing does not
// appear. org_name and agent_code come from the joined tables.
constexpr const char* kRunColumns =
    "SELECT r.id, r.org_id, r.agent_id, r.status, r.dry_run, r.trigger_kind, r.started_by, "
    "r.summary, r.error, r.iterations, r.prompt_tokens, r.completion_tokens, r.cost_cents, "
    "r.change_set_id, r.started_at, r.finished_at, o.name, t.code FROM agent_runs r "
    "JOIN organisations o ON o.id = r.org_id JOIN agents a ON a.id = r.agent_id "
    "JOIN agent_types t ON t.id = a.agent_type_id ";

RunRow read_run(Statement& st) {
    RunRow r;
    r.id = st.text(0);
    r.org_id = st.text(1);
    r.agent_id = st.text(2);
    r.status = st.text(3);
    r.dry_run = st.boolean(4);
    r.trigger = st.text(5);
    r.started_by = st.opt_text(6);
    r.summary = st.opt_text(7);
    r.error = st.opt_text(8);
    r.iterations = st.integer(9);
    r.prompt_tokens = st.integer(10);
    r.completion_tokens = st.integer(11);
    r.cost_cents = st.integer(12);
    r.change_set_id = st.opt_text(13);
    r.started_at = st.text(14);
    r.finished_at = st.opt_text(15);
    r.org_name = st.text(16);
    r.agent_code = st.text(17);
    return r;
}

constexpr const char* kActionColumns =
    "SELECT id, org_id, run_id, seq, tool, input, description, changes, outcome, error, "
    "undoable, reverted_at, reverted_by, created_at FROM agent_actions ";

ActionRow read_action(Statement& st) {
    ActionRow a;
    a.id = st.text(0);
    a.org_id = st.text(1);
    a.run_id = st.text(2);
    a.seq = st.integer(3);
    a.tool = st.text(4);
    a.input = st.text(5);
    a.description = st.text(6);
    a.changes = st.text(7);
    a.outcome = st.text(8);
    a.error = st.opt_text(9);
    a.undoable = st.boolean(10);
    a.reverted_at = st.opt_text(11);
    a.reverted_by = st.opt_text(12);
    a.created_at = st.text(13);
    return a;
}

}  // namespace

// Sorted by position; code breaks ties between equal positions.
std::vector<TypeRow> types(Connection& db) {
    auto st = db.prepare(std::string(kTypeColumns) + "ORDER BY t.position, t.code");
    std::vector<TypeRow> out;
    while (st.step()) out.push_back(read_type(st));
    return out;
}

std::optional<TypeRow> type_by_id(Connection& db, const std::string& id) {
    auto st = db.prepare(std::string(kTypeColumns) + "WHERE t.id = ?1");
    st.bind_all(id);
    if (!st.step()) return std::nullopt;
    return read_type(st);
}

std::optional<TypeRow> type_by_code(Connection& db, const std::string& code) {
    auto st = db.prepare(std::string(kTypeColumns) + "WHERE t.code = ?1");
    st.bind_all(code);
    if (!st.step()) return std::nullopt;
    return read_type(st);
}

// Position is one more than the highest existing one, or 1 in an empty table. Positions 1, 2 and 5
// give 6, so a new type lands last. ?21 fills both created_at and updated_at. When the code
// already exists, the existing row is left as it is and the function returns false.
bool insert_type(Connection& db, const TypeRow& t, const std::string& now) {
    db.prepare(
          "INSERT INTO agent_types (id, code, name, tagline, description, icon, provider, model, "
          "base_url, api_key_env, temperature, system_prompt, enabled_tools, max_iterations, "
          "max_tokens_run, max_seconds_run, default_interval_minutes, active, beta, delisted, "
          "position, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
          "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
          "(SELECT COALESCE(MAX(position), 0) + 1 FROM agent_types), ?21, ?21) "
          "ON CONFLICT (code) DO NOTHING")
        .bind_all(t.id, t.code, t.name, t.tagline, t.description, t.icon, t.provider, t.model,
                  t.base_url, t.api_key_env, t.temperature, t.system_prompt, t.enabled_tools,
                  t.max_iterations, t.max_tokens_run, t.max_seconds_run, t.default_interval_minutes,
                  t.active, t.beta, t.delisted, now)
        .run();
    return db.changes() > 0;
}

// Looks the row up by id. code, position and created_at are never changed here.
void update_type(Connection& db, const TypeRow& t, const std::string& now) {
    db.prepare(
          "UPDATE agent_types SET name = ?2, tagline = ?3, description = ?4, icon = ?5, "
          "provider = ?6, model = ?7, base_url = ?8, api_key_env = ?9, temperature = ?10, "
          "system_prompt = ?11, enabled_tools = ?12, max_iterations = ?13, max_tokens_run = ?14, "
          "max_seconds_run = ?15, default_interval_minutes = ?16, active = ?17, beta = ?18, "
          "delisted = ?19, updated_at = ?20 WHERE id = ?1")
        .bind_all(t.id, t.name, t.tagline, t.description, t.icon, t.provider, t.model, t.base_url,
                  t.api_key_env, t.temperature, t.system_prompt, t.enabled_tools, t.max_iterations,
                  t.max_tokens_run, t.max_seconds_run, t.default_interval_minutes, t.active, t.beta,
                  t.delisted, now)
        .run();
}

std::vector<AgentRow> of_org(Connection& db, const std::string& org_id) {
    auto st =
        db.prepare(std::string(kAgentColumns) + "WHERE a.org_id = ?1 ORDER BY a.created_at, a.id");
    st.bind_all(org_id);
    std::vector<AgentRow> out;
    while (st.step()) out.push_back(read_agent(st));
    return out;
}

std::optional<AgentRow> find(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kAgentColumns) + "WHERE a.org_id = ?1 AND a.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_agent(st);
}

// ON CONFLICT without a target covers any uniqueness conflict, and then nothing is inserted and
// false is returned. created_at (?15) fills updated_at too. stopped_at and stopped_by are not
// written.
bool insert(Connection& db, const AgentRow& a) {
    db.prepare(
          "INSERT INTO agents (id, org_id, agent_type_id, status, enabled, dry_run, "
          "interval_minutes, horizon_days, instructions, allowed_tools, paused_until, "
          "consecutive_failures, next_run_at, last_run_at, created_at, updated_at) VALUES (?1, "
          "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15) "
          "ON CONFLICT DO NOTHING")
        .bind_all(a.id, a.org_id, a.type_id, a.status, a.enabled, a.dry_run, a.interval_minutes,
                  a.horizon_days, a.instructions, a.allowed_tools, a.paused_until,
                  a.consecutive_failures, a.next_run_at, a.last_run_at, a.created_at)
        .run();
    return db.changes() > 0;
}

// Every mutable column is overwritten from `a`, so the caller passes a full row it has read and
// changed. Scoped to the organisation.
void update(Connection& db, const AgentRow& a, const std::string& now) {
    db.prepare(
          "UPDATE agents SET status = ?3, enabled = ?4, dry_run = ?5, interval_minutes = ?6, "
          "horizon_days = ?7, instructions = ?8, allowed_tools = ?9, paused_until = ?10, "
          "consecutive_failures = ?11, next_run_at = ?12, last_run_at = ?13, stopped_at = ?14, "
          "stopped_by = ?15, updated_at = ?16 WHERE org_id = ?1 AND id = ?2")
        .bind_all(a.org_id, a.id, a.status, a.enabled, a.dry_run, a.interval_minutes,
                  a.horizon_days, a.instructions, a.allowed_tools, a.paused_until,
                  a.consecutive_failures, a.next_run_at, a.last_run_at, a.stopped_at, a.stopped_by,
                  now)
        .run();
}

// An agent is due when all of these hold: it is active and enabled, next_run_at has been reached,
// any pause is over, its type is active and not delisted, and its organisation is not suspended.
// Times are compared as text, so they must all share one format that sorts in time order. Results
// come oldest-due first.
std::vector<AgentRow> due(Connection& db, const std::string& now) {
    auto st = db.prepare(
        std::string(kAgentColumns) +
        "JOIN agent_types t ON t.id = a.agent_type_id JOIN organisations o ON o.id = a.org_id "
        "WHERE a.status = 'active' AND a.enabled = 1 AND a.next_run_at <= ?1 AND "
        "(a.paused_until IS NULL OR a.paused_until <= ?1) AND t.active = 1 AND t.delisted = 0 "
        "AND o.status <> 'suspended' ORDER BY a.next_run_at, a.id");
    st.bind_all(now);
    std::vector<AgentRow> out;
    while (st.step()) out.push_back(read_agent(st));
    return out;
}

// An unknown organisation counts as not suspended.
bool org_suspended(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT status FROM organisations WHERE id = ?1");
    st.bind_all(org_id);
    return st.step() && st.text(0) == "suspended";
}

void insert_run(Connection& db, const RunRow& r) {
    db.prepare(
          "INSERT INTO agent_runs (id, org_id, agent_id, status, dry_run, trigger_kind, "
          "started_by, summary, error, iterations, prompt_tokens, completion_tokens, cost_cents, "
          "change_set_id, started_at, finished_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
          "?10, ?11, ?12, ?13, ?14, ?15, ?16)")
        .bind_all(r.id, r.org_id, r.agent_id, r.status, r.dry_run, r.trigger, r.started_by,
                  r.summary, r.error, r.iterations, r.prompt_tokens, r.completion_tokens,
                  r.cost_cents, r.change_set_id, r.started_at, r.finished_at)
        .run();
}

// Only the outcome fields and finished_at change; started_at, trigger_kind, started_by and dry_run
// stay as inserted.
void finish_run(Connection& db, const RunRow& r) {
    db.prepare(
          "UPDATE agent_runs SET status = ?3, summary = ?4, error = ?5, iterations = ?6, "
          "prompt_tokens = ?7, completion_tokens = ?8, cost_cents = ?9, change_set_id = ?10, "
          "finished_at = ?11 WHERE org_id = ?1 AND id = ?2")
        .bind_all(r.org_id, r.id, r.status, r.summary, r.error, r.iterations, r.prompt_tokens,
                  r.completion_tokens, r.cost_cents, r.change_set_id, r.finished_at)
        .run();
}

std::optional<RunRow> find_run(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(std::string(kRunColumns) + "WHERE r.org_id = ?1 AND r.id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_run(st);
}

// At most the 200 newest runs of the agent, newest first.
std::vector<RunRow> runs_of(Connection& db, const std::string& org_id,
                            const std::string& agent_id) {
    auto st = db.prepare(std::string(kRunColumns) +
                         "WHERE r.org_id = ?1 AND r.agent_id = ?2 ORDER BY r.started_at DESC, "
                         "r.id DESC LIMIT 200");
    st.bind_all(org_id, agent_id);
    std::vector<RunRow> out;
    while (st.step()) out.push_back(read_run(st));
    return out;
}

// Reads across every organisation; `limit` is bound as a 64-bit integer for LIMIT ?1.
std::vector<RunRow> recent_runs(Connection& db, int limit) {
    auto st =
        db.prepare(std::string(kRunColumns) + "ORDER BY r.started_at DESC, r.id DESC LIMIT ?1");
    st.bind_all(static_cast<std::int64_t>(limit));
    std::vector<RunRow> out;
    while (st.step()) out.push_back(read_run(st));
    return out;
}

// Counts running runs in every organisation.
std::int64_t running_count(Connection& db) {
    auto st = db.prepare("SELECT COUNT(*) FROM agent_runs WHERE status = 'running'");
    st.step();
    return st.integer(0);
}

bool running_for_agent(Connection& db, const std::string& org_id, const std::string& agent_id) {
    auto st = db.prepare(
        "SELECT 1 FROM agent_runs WHERE org_id = ?1 AND agent_id = ?2 AND status = 'running'");
    st.bind_all(org_id, agent_id);
    return st.step();
}

// Marks every running run in every organisation as failed. The same text goes into both summary
// and error. Returns how many rows changed.
std::int64_t fail_running(Connection& db, const std::string& summary, const std::string& now) {
    db.prepare(
          "UPDATE agent_runs SET status = 'failed', summary = ?1, error = ?1, finished_at = ?2 "
          "WHERE status = 'running'")
        .bind_all(summary, now)
        .run();
    return db.changes();
}

// Three separate updates. Every action and step of the run gets the run's new start time, so their
// created_at values all become equal.
void move_run(Connection& db, const std::string& org_id, const std::string& run_id,
              const std::string& started_at, const std::string& finished_at) {
    db.prepare(
          "UPDATE agent_runs SET started_at = ?3, finished_at = ?4 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, run_id, started_at, finished_at)
        .run();
    db.prepare("UPDATE agent_actions SET created_at = ?3 WHERE org_id = ?1 AND run_id = ?2")
        .bind_all(org_id, run_id, started_at)
        .run();
    db.prepare("UPDATE agent_steps SET created_at = ?3 WHERE org_id = ?1 AND run_id = ?2")
        .bind_all(org_id, run_id, started_at)
        .run();
}

void insert_action(Connection& db, const ActionRow& a) {
    db.prepare(
          "INSERT INTO agent_actions (id, org_id, run_id, seq, tool, input, description, "
          "changes, outcome, error, undoable, reverted_at, reverted_by, created_at) VALUES (?1, "
          "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
        .bind_all(a.id, a.org_id, a.run_id, a.seq, a.tool, a.input, a.description, a.changes,
                  a.outcome, a.error, a.undoable, a.reverted_at, a.reverted_by, a.created_at)
        .run();
}

std::vector<ActionRow> actions_of(Connection& db, const std::string& org_id,
                                  const std::string& run_id) {
    auto st =
        db.prepare(std::string(kActionColumns) + "WHERE org_id = ?1 AND run_id = ?2 ORDER BY seq");
    st.bind_all(org_id, run_id);
    std::vector<ActionRow> out;
    while (st.step()) out.push_back(read_action(st));
    return out;
}

std::optional<ActionRow> find_action(Connection& db, const std::string& org_id,
                                     const std::string& id) {
    auto st = db.prepare(std::string(kActionColumns) + "WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    return read_action(st);
}

void set_reverted(Connection& db, const std::string& org_id, const std::string& action_id,
                  const std::string& at, const std::string& by) {
    db.prepare(
          "UPDATE agent_actions SET reverted_at = ?3, reverted_by = ?4 WHERE org_id = ?1 AND id "
          "= ?2 AND reverted_at IS NULL")
        .bind_all(org_id, action_id, at, by)
        .run();
}

// The row id is bound last, as ?7, and placed first among the columns. The bind order therefore
// differs from the column order.
void insert_step(Connection& db, const std::string& org_id, const std::string& run_id,
                 const StepRow& s) {
    db.prepare(
          "INSERT INTO agent_steps (id, org_id, run_id, seq, kind, text, created_at) VALUES "
          "(?7, ?1, ?2, ?3, ?4, ?5, ?6)")
        .bind_all(org_id, run_id, s.seq, s.kind, s.text, s.created_at, new_id())
        .run();
}

std::vector<StepRow> steps_of(Connection& db, const std::string& org_id,
                              const std::string& run_id) {
    auto st = db.prepare(
        "SELECT seq, kind, text, created_at FROM agent_steps WHERE org_id = ?1 AND run_id = ?2 "
        "ORDER BY seq");
    st.bind_all(org_id, run_id);
    std::vector<StepRow> out;
    while (st.step()) out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3)});
    return out;
}

}  // namespace rotaly::store::agents

namespace rotaly::store::change_sets {

void insert_set(Connection& db, const SetRow& s) {
    db.prepare(
          "INSERT INTO change_sets (id, org_id, run_id, actor_kind, actor_id, actor_name, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind_all(s.id, s.org_id, s.run_id, s.actor_kind, s.actor_id, s.actor_name, s.created_at)
        .run();
}

// Returns false when a set with this id already exists; that set is left unchanged.
bool insert_set_if_new(Connection& db, const SetRow& s) {
    db.prepare(
          "INSERT INTO change_sets (id, org_id, run_id, actor_kind, actor_id, actor_name, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO NOTHING")
        .bind_all(s.id, s.org_id, s.run_id, s.actor_kind, s.actor_id, s.actor_name, s.created_at)
        .run();
    return db.changes() > 0;
}

// Each write id links to at most one set per organisation; a second link for the same write is
// ignored.
void link_write(Connection& db, const std::string& org_id, const std::string& set_id,
                const std::string& write_id) {
    db.prepare(
          "INSERT INTO change_set_writes (org_id, write_id, set_id) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (org_id, write_id) DO NOTHING")
        .bind_all(org_id, write_id, set_id)
        .run();
}

std::optional<SetRow> find_set(Connection& db, const std::string& org_id, const std::string& id) {
    auto st = db.prepare(
        "SELECT id, org_id, run_id, actor_kind, actor_id, actor_name, created_at, undone_at "
        "FROM change_sets WHERE org_id = ?1 AND id = ?2");
    st.bind_all(org_id, id);
    if (!st.step()) return std::nullopt;
    // run_id, actor_id and undone_at are nullable, so they are read as optional text.
    return SetRow{st.text(0),     st.text(1), st.opt_text(2), st.text(3),
                  st.opt_text(4), st.text(5), st.text(6),     st.opt_text(7)};
}

// Overwrites undone_at and undone_by whatever they held before.
void set_undone(Connection& db, const std::string& org_id, const std::string& id,
                const std::string& at, const std::string& by) {
    db.prepare(
          "UPDATE change_sets SET undone_at = ?3, undone_by = ?4 WHERE org_id = ?1 AND id = ?2")
        .bind_all(org_id, id, at, by)
        .run();
}

void insert_row(Connection& db, const std::string& org_id, const ChangeRow& r,
                const std::string& now) {
    db.prepare(
          "INSERT INTO change_set_rows (id, org_id, set_id, action_id, seq, kind, record_id, "
          "before_data, after_data, mark, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
          "?9, ?10, ?11)")
        .bind_all(r.id, org_id, r.set_id, r.action_id, r.seq, r.kind, r.record_id, r.before,
                  r.after, r.mark, now)
        .run();
}

std::vector<ChangeRow> rows_of_set(Connection& db, const std::string& org_id,
                                   const std::string& set_id) {
    auto st = db.prepare(
        "SELECT id, set_id, action_id, seq, kind, record_id, before_data, after_data, mark, "
        "created_at FROM change_set_rows WHERE org_id = ?1 AND set_id = ?2 ORDER BY seq");
    st.bind_all(org_id, set_id);
    std::vector<ChangeRow> out;
    // The columns follow the SELECT: action_id, before_data and after_data are optional, and seq
    // and mark are integers.
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.opt_text(2), st.integer(3), st.text(4),
                       st.text(5), st.opt_text(6), st.opt_text(7), st.integer(8), st.text(9)});
    return out;
}

// Returns one past the highest seq in the set, or 1 for an empty set. Rows 1 to 3 give 4.
std::int64_t next_seq(Connection& db, const std::string& org_id, const std::string& set_id) {
    auto st = db.prepare(
        "SELECT COALESCE(MAX(seq), 0) + 1 FROM change_set_rows WHERE org_id = ?1 AND set_id = ?2");
    st.bind_all(org_id, set_id);
    st.step();
    return st.integer(0);
}

// Returns 0 when the record has no mark row.
std::int64_t mark(Connection& db, const std::string& org_id, const std::string& kind,
                  const std::string& record_id) {
    auto st = db.prepare(
        "SELECT mark FROM record_marks WHERE org_id = ?1 AND kind = ?2 AND record_id = ?3");
    st.bind_all(org_id, kind, record_id);
    return st.step() ? st.integer(0) : 0;
}

// Runs one query per table and keeps the entry with the latest created_at, compared as text. A tie
// keeps the table listed first. An empty list, or tables with no entries, give nullopt.
std::optional<LastChange> last_change(Connection& db, const std::string& org_id,
                                      const std::vector<std::string>& tables,
                                      const std::string& record_id) {
    std::optional<LastChange> best;
    for (const auto& table : tables) {
        auto st = db.prepare(
            "SELECT action, actor_name, created_at FROM audit_log WHERE org_id = ?1 AND "
            "table_name = ?2 AND record_id = ?3 ORDER BY created_at DESC LIMIT 1");
        st.bind_all(org_id, table, record_id);
        if (st.step() && (!best || st.text(2) > best->created_at))
            best = LastChange{st.text(0), st.opt_text(1), st.text(2)};
    }
    return best;
}

}  // namespace rotaly::store::change_sets

namespace rotaly::store::change_sets {

namespace {
// Turns a missing value into JSON null, so a snapshot holds every key even when the column is
// NULL.
nlohmann::json opt(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
}  // namespace

// Snapshots one record as JSON, choosing the query by kind. An unknown kind or a missing record
// gives JSON null. For a shift, the assigned staff ids are sorted, so two snapshots of the same
// assignments are equal whatever order the rows come back in.
nlohmann::json state(Connection& db, const std::string& org_id, const std::string& kind,
                     const std::string& record_id) {
    using nlohmann::json;
    if (kind == "shift") {
        auto st = db.prepare(
            "SELECT status, open_for_pickup, start_at, end_at, location_id, cancellation_reason, "
            "payroll_approved, billing_approved FROM shifts WHERE org_id = ?1 AND id = ?2");
        st.bind_all(org_id, record_id);
        if (!st.step()) return nullptr;
        json out = {{"status", st.text(0)},
                    {"open_for_pickup", st.boolean(1)},
                    {"start_at", st.text(2)},
                    {"end_at", st.text(3)},
                    {"location_id", opt(st.opt_text(4))},
                    {"cancellation_reason", opt(st.opt_text(5))},
                    {"payroll_approved", st.boolean(6)},
                    {"billing_approved", st.boolean(7)}};
        auto people = db.prepare(
            "SELECT staff_id FROM shift_assignments WHERE org_id = ?1 AND shift_id = ?2 ORDER BY "
            "staff_id");
        people.bind_all(org_id, record_id);
        json assigned = json::array();
        while (people.step()) assigned.push_back(people.text(0));
        out["assigned"] = assigned;
        return out;
    }
    if (kind == "claim") {
        auto st = db.prepare(
            "SELECT status, decided_at, decided_by, staff_id, shift_id FROM open_shift_claims "
            "WHERE org_id = ?1 AND id = ?2");
        st.bind_all(org_id, record_id);
        if (!st.step()) return nullptr;
        return {{"status", st.text(0)},
                {"decided_at", opt(st.opt_text(1))},
                {"decided_by", opt(st.opt_text(2))},
                {"staff_id", st.text(3)},
                {"shift_id", st.text(4)}};
    }
    if (kind == "time_off") {
        auto st = db.prepare(
            "SELECT status, decided_at, decided_by, manager_note, staff_id, start_date, end_date "
            "FROM time_off_requests WHERE org_id = ?1 AND id = ?2");
        st.bind_all(org_id, record_id);
        if (!st.step()) return nullptr;
        return {{"status", st.text(0)},
                {"decided_at", opt(st.opt_text(1))},
                {"decided_by", opt(st.opt_text(2))},
                {"manager_note", opt(st.opt_text(3))},
                {"staff_id", st.text(4)},
                {"start_date", st.text(5)},
                {"end_date", st.text(6)}};
    }
    if (kind == "swap") {
        auto st = db.prepare(
            "SELECT status, decided_at, decided_by, requester_staff_id, target_staff_id, "
            "shift_id FROM swap_requests WHERE org_id = ?1 AND id = ?2");
        st.bind_all(org_id, record_id);
        if (!st.step()) return nullptr;
        return {{"status", st.text(0)},
                {"decided_at", opt(st.opt_text(1))},
                {"decided_by", opt(st.opt_text(2))},
                {"requester_staff_id", st.text(3)},
                {"target_staff_id", opt(st.opt_text(4))},
                {"shift_id", st.text(5)}};
    }
    return nullptr;
}

void restore_decision(Connection& db, const std::string& org_id, const std::string& kind,
                      const std::string& record_id, const nlohmann::json& before) {
    // A missing or null key gives nullopt. nlohmann's get<std::string> throws if the value is some
    // other JSON type.
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!before.contains(key) || before.at(key).is_null()) return std::nullopt;
        return before.at(key).get<std::string>();
    };
    // Only the decision fields are written back; staff, shift and date fields stay as they are. A
    // kind with no branch here, including "shift", changes nothing.
    if (kind == "claim") {
        db.prepare(
              "UPDATE open_shift_claims SET status = ?3, decided_at = ?4, decided_by = ?5 WHERE "
              "org_id = ?1 AND id = ?2")
            .bind_all(org_id, record_id, text("status"), text("decided_at"), text("decided_by"))
            .run();
    } else if (kind == "time_off") {
        db.prepare(
              "UPDATE time_off_requests SET status = ?3, decided_at = ?4, decided_by = ?5, "
              "manager_note = ?6 WHERE org_id = ?1 AND id = ?2")
            .bind_all(org_id, record_id, text("status"), text("decided_at"), text("decided_by"),
                      text("manager_note"))
            .run();
    } else if (kind == "swap") {
        db.prepare(
              "UPDATE swap_requests SET status = ?3, decided_at = ?4, decided_by = ?5 WHERE "
              "org_id = ?1 AND id = ?2")
            .bind_all(org_id, record_id, text("status"), text("decided_at"), text("decided_by"))
            .run();
    }
}

// Stamps updated_at with the current time; the status and reason come from the caller.
void restore_status(Connection& db, const std::string& org_id, const std::string& shift_id,
                    const std::string& status, const std::optional<std::string>& reason) {
    db.prepare(
          "UPDATE shifts SET status = ?3, cancellation_reason = ?4, updated_at = ?5 WHERE "
          "org_id = ?1 AND id = ?2")
        .bind_all(org_id, shift_id, status, reason, now_iso())
        .run();
}

// Returns the type and time of the shift's newest clock event, or nullopt when there is none.
std::optional<std::pair<std::string, std::string>> last_clock(Connection& db,
                                                              const std::string& org_id,
                                                              const std::string& shift_id) {
    auto st = db.prepare(
        "SELECT event_type, created_at FROM clock_events WHERE org_id = ?1 AND shift_id = ?2 "
        "ORDER BY created_at DESC LIMIT 1");
    st.bind_all(org_id, shift_id);
    if (!st.step()) return std::nullopt;
    return std::make_pair(st.text(0), st.text(1));
}

}  // namespace rotaly::store::change_sets
