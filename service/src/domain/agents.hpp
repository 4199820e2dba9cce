#pragma once
// Office agents: the catalogue of agent types, the agents an organisation hires and their
// settings, runs (started by hand or by the minute tick) and the undo of their changes.
//
// An agent acts through the domain functions people use, as its type's name
// (store::ActingAs), with the grants of the organisation's scheduler role. A run offers only
// the tools both ticked on the agent and enabled on its type; the local planner (provider
// `local` without a base URL) is deterministic and spends nothing; any other type runs on a
// model through OpenAI-compatible chat completions (domain/model_client), with the same tools.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/agents_store.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::agents {

// ---- Tools ----
struct Tool {
    std::string key;
    bool is_write = false;
    std::string permission;  // the grant a write needs, "" for reads
};
// Every tool key the service knows, in display order.
const std::vector<Tool>& tools();
const Tool* find_tool(const std::string& key);
// Codes the service has an implementation for, and the tools each implements.
const std::vector<std::string>& runnable_codes();
std::vector<std::string> tools_of_code(const std::string& code);

// ---- Limits of the settings ----
inline constexpr int kMinInterval = 5;
inline constexpr int kMaxInterval = 10080;
inline constexpr int kMinHorizon = 1;
inline constexpr int kMaxHorizon = 90;
inline constexpr std::size_t kMaxInstructions = 4000;
inline constexpr int kMaxChanges = 20;
inline constexpr int kMaxRunsAtOnce = 2;
inline constexpr int kBackOffAfter = 3;
inline constexpr int kSwitchOffAfter = 5;

// ---- Catalogue and hired agents ----
std::vector<store::agents::TypeRow> catalogue(store::Connection& db);
std::vector<store::agents::AgentRow> list(store::Connection& db, const std::string& org_id);
Result<store::agents::AgentRow> hire(store::Connection& db, const Member& who,
                                     const std::string& code);
Result<nlohmann::json> detail(store::Connection& db, const std::string& org_id,
                              const std::string& id);
// Exactly one of dry_run, interval_minutes, horizon_days, instructions, allowed_tools.
Result<nlohmann::json> update(store::Connection& db, const Member& who, const std::string& id,
                              const nlohmann::json& body);
Result<nlohmann::json> pause(store::Connection& db, const Member& who, const std::string& id,
                             bool paused);
Status cancel(store::Connection& db, const Member& who, const std::string& id);

// ---- Runs ----
// Stores a manual run as `running` and starts it on the run workers; answers its id.
Result<std::string> start_manual(store::Connection& db, const store::Pool& pool, const Member& who,
                                 const std::string& id, bool dry_run);
// Stores a run as `running` without starting it (start_manual, the demo); answers its id.
Result<std::string> store_run(store::Connection& db, const std::string& org_id,
                              const std::string& agent_id, bool dry_run, const std::string& trigger,
                              const std::optional<std::string>& by);
// The minute tick: starts every due agent (trigger `scheduled`); answers how many started.
int start_due(store::Connection& db, const store::Pool& pool);
// Runs a stored run to its end on this connection (the workers call it).
void execute(store::Connection& db, const std::string& org_id, const std::string& run_id);
// At start-up: a run left `running` by a stopped service becomes `failed`.
std::int64_t fail_interrupted(store::Connection& db);
// Waits until every started run has finished (tests, shutdown).
void wait_for_runs();
// Whether model addresses may be loopback or private (--allow-private-targets, the rule
// webhooks follow); set once by the service at start-up.
void allow_private_model_targets(bool allow);

Result<std::vector<store::agents::RunRow>> runs(store::Connection& db, const std::string& org_id,
                                                const std::string& agent_id);
Result<nlohmann::json> run_detail(store::Connection& db, const std::string& org_id,
                                  const std::string& agent_id, const std::string& run_id);
nlohmann::json run_json(const store::agents::RunRow& r);

// ---- Undo ----
Status revert_action(store::Connection& db, const Member& who, const std::string& agent_id,
                     const std::string& action_id);
Status revert_run(store::Connection& db, const Member& who, const std::string& agent_id,
                  const std::string& run_id);

// ---- Operator side ----
nlohmann::json type_json(const store::agents::TypeRow& t);
nlohmann::json admin_type_list(store::Connection& db);
// The whole editor record; `id` empty for a new type.
Result<store::agents::TypeRow> save_type(store::Connection& db, const std::string& id,
                                         const nlohmann::json& body);
Status delist_type(store::Connection& db, const std::string& id);
nlohmann::json admin_runs(store::Connection& db, int limit);

}  // namespace rotaly::agents
