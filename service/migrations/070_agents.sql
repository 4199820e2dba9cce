-- Office agents: the catalogue of agent types, the agents an organisation hires, their runs
-- with each run's actions and steps, and the change-set journal that lets a run, one action
-- or a person's bulk change be undone. Instants are UTC text like the rest of the schema.

CREATE TABLE agent_types (
  id                        TEXT PRIMARY KEY,
  code                      TEXT NOT NULL UNIQUE,          -- fixed once created
  name                      TEXT NOT NULL,
  tagline                   TEXT NOT NULL DEFAULT '',
  description               TEXT NOT NULL DEFAULT '',
  icon                      TEXT NOT NULL DEFAULT 'Bot',
  provider                  TEXT NOT NULL DEFAULT 'openai' CHECK (provider IN ('openai', 'local')),
  model                     TEXT NOT NULL DEFAULT '',
  base_url                  TEXT,                           -- null: the provider's default
  api_key_env               TEXT NOT NULL DEFAULT '',       -- a variable's name, never a key
  temperature               DOUBLE PRECISION NOT NULL DEFAULT 0.2,
  system_prompt             TEXT NOT NULL DEFAULT '',
  enabled_tools             TEXT NOT NULL DEFAULT '[]',     -- JSON list of tool keys
  max_iterations            BIGINT NOT NULL DEFAULT 12,
  max_tokens_run            BIGINT NOT NULL DEFAULT 60000,
  max_seconds_run           BIGINT NOT NULL DEFAULT 120,
  default_interval_minutes  BIGINT NOT NULL DEFAULT 60,
  active                    BIGINT NOT NULL DEFAULT 0,      -- hireable
  beta                      BIGINT NOT NULL DEFAULT 0,
  delisted                  BIGINT NOT NULL DEFAULT 0,      -- out of every catalogue
  position                  BIGINT NOT NULL DEFAULT 0,      -- catalogue order
  created_at                TEXT NOT NULL,
  updated_at                TEXT NOT NULL
);

CREATE TABLE agents (
  id                    TEXT PRIMARY KEY,
  org_id                TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  agent_type_id         TEXT NOT NULL REFERENCES agent_types(id),
  status                TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'canceled')),
  enabled               BIGINT NOT NULL DEFAULT 1,
  dry_run               BIGINT NOT NULL DEFAULT 1,
  interval_minutes      BIGINT NOT NULL,
  horizon_days          BIGINT NOT NULL DEFAULT 14,
  instructions          TEXT NOT NULL DEFAULT '',
  allowed_tools         TEXT NOT NULL DEFAULT '[]',         -- JSON list of tool keys
  paused_until          TEXT,                               -- backing off after failures
  consecutive_failures  BIGINT NOT NULL DEFAULT 0,
  next_run_at           TEXT NOT NULL,
  last_run_at           TEXT,
  stopped_at            TEXT,                               -- last switched off or cancelled
  stopped_by            TEXT,                               -- the name of who did it
  created_at            TEXT NOT NULL,
  updated_at            TEXT NOT NULL
);
CREATE INDEX agents_org ON agents(org_id, created_at);
CREATE INDEX agents_due ON agents(status, enabled, next_run_at);
-- One working agent of a type per organisation.
CREATE UNIQUE INDEX agents_one_per_type ON agents(org_id, agent_type_id) WHERE status <> 'canceled';

-- A set of changes undone together: an agent's run, or one bulk action of a person.
CREATE TABLE change_sets (
  id           TEXT PRIMARY KEY,
  org_id       TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  run_id       TEXT,                                        -- the agent run, if any
  actor_kind   TEXT NOT NULL CHECK (actor_kind IN ('user', 'agent')),
  actor_id     TEXT,                                        -- users.id or agents.id
  actor_name   TEXT NOT NULL,
  created_at   TEXT NOT NULL,
  undone_at    TEXT,
  undone_by    TEXT
);
CREATE INDEX change_sets_org ON change_sets(org_id, created_at);

CREATE TABLE agent_runs (
  id                 TEXT PRIMARY KEY,
  org_id             TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  agent_id           TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
  status             TEXT NOT NULL DEFAULT 'running'
                       CHECK (status IN ('running', 'completed', 'aborted', 'failed', 'skipped')),
  dry_run            BIGINT NOT NULL DEFAULT 0,
  trigger_kind       TEXT NOT NULL DEFAULT 'scheduled',     -- 'scheduled' or 'manual'
  started_by         TEXT,                                  -- users.id of a manual run
  summary            TEXT,
  error              TEXT,
  iterations         BIGINT NOT NULL DEFAULT 0,
  prompt_tokens      BIGINT NOT NULL DEFAULT 0,
  completion_tokens  BIGINT NOT NULL DEFAULT 0,
  cost_cents         BIGINT NOT NULL DEFAULT 0,
  change_set_id      TEXT REFERENCES change_sets(id),
  started_at         TEXT NOT NULL,
  finished_at        TEXT
);
CREATE INDEX agent_runs_agent ON agent_runs(agent_id, started_at);
CREATE INDEX agent_runs_status ON agent_runs(status);
CREATE INDEX agent_runs_started ON agent_runs(started_at);

CREATE TABLE agent_actions (
  id           TEXT PRIMARY KEY,
  org_id       TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  run_id       TEXT NOT NULL REFERENCES agent_runs(id) ON DELETE CASCADE,
  seq          BIGINT NOT NULL,
  tool         TEXT NOT NULL,
  input        TEXT NOT NULL DEFAULT '{}',                  -- JSON arguments
  description  TEXT NOT NULL DEFAULT '',
  changes      TEXT NOT NULL DEFAULT '[]',                  -- JSON [{record, id, before, after}]
  outcome      TEXT NOT NULL CHECK (outcome IN ('ok', 'skipped', 'denied', 'capped', 'error')),
  error        TEXT,
  undoable     BIGINT NOT NULL DEFAULT 0,
  reverted_at  TEXT,
  reverted_by  TEXT,
  created_at   TEXT NOT NULL
);
CREATE INDEX agent_actions_run ON agent_actions(run_id, seq);

-- A run's steps: planner decisions with their reasons, or model turns.
CREATE TABLE agent_steps (
  id          TEXT PRIMARY KEY,
  org_id      TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  run_id      TEXT NOT NULL REFERENCES agent_runs(id) ON DELETE CASCADE,
  seq         BIGINT NOT NULL,
  kind        TEXT NOT NULL,                                -- 'decision', 'model', 'limit'
  text        TEXT NOT NULL,
  created_at  TEXT NOT NULL
);
CREATE INDEX agent_steps_run ON agent_steps(run_id, seq);

-- One row per record a change touched: its state before and after, and the record's mark
-- just after the change (record_marks), which a later change of the record moves on.
CREATE TABLE change_set_rows (
  id           TEXT PRIMARY KEY,
  org_id       TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  set_id       TEXT NOT NULL REFERENCES change_sets(id) ON DELETE CASCADE,
  action_id    TEXT,                                        -- the agent action, if any
  seq          BIGINT NOT NULL,
  kind         TEXT NOT NULL,                               -- 'shift', 'claim', 'time_off', 'swap'
  record_id    TEXT NOT NULL,
  before_data  TEXT,
  after_data   TEXT,
  mark         BIGINT NOT NULL,
  created_at   TEXT NOT NULL
);
CREATE INDEX change_set_rows_set ON change_set_rows(set_id, seq);
CREATE INDEX change_set_rows_action ON change_set_rows(action_id);

-- A counter per record that every write of it moves on, whatever the values written, so
-- an undo can tell that a record was touched since (even back to its old value). Kept by
-- triggers on shifts and their assignments, segments and clock events, claims, time off
-- and swaps.
CREATE TABLE record_marks (
  org_id     TEXT NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  kind       TEXT NOT NULL,
  record_id  TEXT NOT NULL,
  mark       BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (org_id, kind, record_id)
);
