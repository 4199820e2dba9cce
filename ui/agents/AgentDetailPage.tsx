// One hired agent: its state, switches and settings, the tools it may use, and its runs.
import { ArrowLeft, Loader2 } from "lucide-react";
import { useCallback, useEffect, useId, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { ConfirmDialog } from "../core/dialogs/ConfirmDialog";
import { errorText } from "../core/dialogs/errorText";
import { Switch } from "../core/Switch";
import { ActivitySection } from "./ActivitySection";
import { cancelAgent, getAgent, pauseAgent, updateAgent } from "./api";
import {
  AGENT_STATUS,
  allowedLabel,
  horizonChoices,
  intervalChoices,
  localDateTime,
  makesChanges,
  runTimesLine,
  toggledTools,
} from "./detail";
import { AgentIcon, Badge, cardClass, ErrorBox, linkButton, primaryButton, secondaryButton } from "./parts";
import type { Agent, AgentChange } from "./types";

const selectClass =
  "block w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-gray-900 focus:border-indigo-500 focus:ring-2 focus:ring-indigo-500/30 focus:outline-none disabled:opacity-60 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100";
const labelClass = "mb-1 block text-sm font-medium text-gray-900 dark:text-gray-100";
const helpClass = "text-sm text-gray-600 dark:text-gray-300";

function BackLink() {
  const navigate = useNavigate();
  return (
    <button type="button" className={linkButton} onClick={() => navigate("/agents")}>
      <ArrowLeft className="h-4 w-4" aria-hidden="true" /> Back to agents
    </button>
  );
}

function SwitchRow({
  label,
  help,
  on,
  disabled,
  onToggle,
}: {
  label: string;
  help: string;
  on: boolean;
  disabled: boolean;
  onToggle: () => void;
}) {
  const helpId = useId();
  return (
    <div className="flex flex-1 items-start gap-3 rounded-lg border border-gray-200 p-3 dark:border-gray-700">
      <div className="pt-0.5">
        <Switch on={on} label={label} describedBy={helpId} disabled={disabled} onToggle={onToggle} />
      </div>
      <div>
        <p className="text-sm font-medium text-gray-900 dark:text-gray-100">{label}</p>
        <p id={helpId} className={helpClass}>
          {help}
        </p>
      </div>
    </div>
  );
}

export default function AgentDetailPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const [agent, setAgent] = useState<Agent | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [draft, setDraft] = useState("");
  const [edited, setEditedState] = useState(false);
  const editedRef = useRef(false);
  const [confirmingCancel, setConfirmingCancel] = useState(false);
  const instructionsId = useId();
  const instructionsHelpId = useId();

  const setEdited = (value: boolean) => {
    editedRef.current = value;
    setEditedState(value);
  };

  // Unsaved instructions survive every reload of the agent.
  const show = useCallback((next: Agent) => {
    setAgent(next);
    if (!editedRef.current) setDraft(next.instructions ?? "");
  }, []);

  useEffect(() => {
    let current = true;
    setLoading(true);
    getAgent(id).then(
      (found) => {
        if (!current) return;
        show(found);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setLoadError(errorText(failure, "Agent not found."));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [id, show]);

  if (loading)
    return (
      <div className="px-6 pt-5">
        <div role="status" className="flex items-center gap-2 py-10 text-sm text-gray-600 dark:text-gray-300">
          <Loader2 className="h-5 w-5 animate-spin text-indigo-500" aria-hidden="true" />
          Loading…
        </div>
      </div>
    );
  if (!agent)
    return (
      <div className="px-6 pt-5">
        <BackLink />
        <div className="mt-4">
          <ErrorBox>{loadError ?? "Agent not found."}</ErrorBox>
        </div>
      </div>
    );

  /** One field per PUT; a refusal shows and the stored state is read back into the controls. */
  const put = async (change: AgentChange, after?: () => void) => {
    setBusy(true);
    setError(null);
    try {
      const saved = await updateAgent(agent.id, change);
      after?.();
      show(saved);
    } catch (failure) {
      setError(errorText(failure, "Could not save the change."));
      try {
        show(await getAgent(agent.id));
      } catch {
        // The refusal above is the message that matters.
      }
    } finally {
      setBusy(false);
    }
  };

  const toggleRunning = async () => {
    setBusy(true);
    setError(null);
    try {
      // The switch moves to !enabled, so the agent is paused exactly when it was enabled.
      show(await pauseAgent(agent.id, agent.enabled));
    } catch (failure) {
      setError(errorText(failure, "Could not change the agent."));
    } finally {
      setBusy(false);
    }
  };

  const cancel = async () => {
    setConfirmingCancel(false);
    setBusy(true);
    setError(null);
    try {
      await cancelAgent(agent.id);
      navigate("/agents");
    } catch (failure) {
      setError(errorText(failure, "Could not cancel this agent."));
      setBusy(false);
    }
  };

  const status = AGENT_STATUS[agent.status] ?? { label: agent.status, tone: "grey" as const };

  return (
    <div className="mx-auto max-w-5xl px-6 pt-5 pb-8">
      <BackLink />
      <div className="mt-4">{error && <ErrorBox>{error}</ErrorBox>}</div>

      <header className="flex items-start gap-4">
        <AgentIcon name={agent.icon} size="lg" />
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">{agent.name}</h1>
            <Badge tone={status.tone}>{status.label}</Badge>
            {!agent.enabled && <Badge tone="grey">Stopped</Badge>}
          </div>
          {agent.tagline && <p className="text-sm text-gray-700 dark:text-gray-200">{agent.tagline}</p>}
          <p className="mt-1 text-sm text-gray-600 dark:text-gray-300">
            {runTimesLine(agent, localDateTime)}
          </p>
        </div>
      </header>

      <div className="mt-5 flex flex-col gap-3 md:flex-row">
        <SwitchRow
          label="Agent is running"
          help="Turn this off to stop the agent immediately."
          on={agent.enabled}
          disabled={busy}
          onToggle={() => void toggleRunning()}
        />
        <SwitchRow
          label="Preview mode"
          help="Report what it would do, without changing anything."
          on={agent.dry_run}
          disabled={busy}
          onToggle={() => void put({ dry_run: !agent.dry_run })}
        />
      </div>
      {agent.dry_run && (
        <p className="mt-3 rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-900 dark:bg-amber-950/40 dark:text-amber-100">
          <strong className="font-semibold">Preview mode is on.</strong> The agent reports what it would do
          but does not change your schedule. Turn it off once you&apos;ve read a run you agree with.
        </p>
      )}

      <section aria-labelledby="agent-settings" className={`${cardClass} mt-5`}>
        <h2 id="agent-settings" className="mb-4 text-base font-semibold text-gray-900 dark:text-gray-100">
          Settings
        </h2>
        <div className="grid gap-4 sm:grid-cols-2">
          <div>
            <label htmlFor="agent-interval" className={labelClass}>
              How often it works
            </label>
            <select
              id="agent-interval"
              className={selectClass}
              value={agent.interval_minutes}
              disabled={busy}
              onChange={(event) => void put({ interval_minutes: Number(event.target.value) })}
            >
              {intervalChoices(agent.interval_minutes).map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </div>
          <div>
            <label htmlFor="agent-horizon" className={labelClass}>
              How far ahead it looks
            </label>
            <select
              id="agent-horizon"
              className={selectClass}
              value={agent.horizon_days}
              disabled={busy}
              onChange={(event) => void put({ horizon_days: Number(event.target.value) })}
            >
              {horizonChoices(agent.horizon_days).map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </div>
        </div>

        <div className="mt-5">
          <label htmlFor={instructionsId} className={labelClass}>
            Instructions for your agent
          </label>
          <p id={instructionsHelpId} className={`${helpClass} mb-2`}>
            House rules in your own words, for example &ldquo;Never schedule anyone on a Sunday&rdquo; or
            &ldquo;Always fill the early shift first&rdquo;.
          </p>
          <textarea
            id={instructionsId}
            aria-describedby={instructionsHelpId}
            rows={3}
            className={selectClass}
            value={draft}
            disabled={busy}
            onChange={(event) => {
              setDraft(event.target.value);
              setEdited(true);
            }}
          />
          {edited && (
            <div className="mt-2 flex gap-2">
              <button
                type="button"
                className={primaryButton}
                disabled={busy}
                onClick={() => void put({ instructions: draft }, () => setEdited(false))}
              >
                Save instructions
              </button>
              <button
                type="button"
                className={secondaryButton}
                disabled={busy}
                onClick={() => {
                  setEdited(false);
                  setDraft(agent.instructions ?? "");
                }}
              >
                Discard
              </button>
            </div>
          )}
        </div>

        <fieldset className="mt-5">
          <legend className={labelClass}>What it&apos;s allowed to do</legend>
          <p className={helpClass}>Uncheck anything you&apos;d rather handle yourself.</p>
          <ul className="mt-2 grid gap-x-6 sm:grid-cols-2">
            {agent.available_tools.map((key) => {
              const ticked = agent.allowed_tools.includes(key);
              const inputId = `${instructionsId}-tool-${key}`;
              return (
                <li key={key} className="flex items-center gap-2 py-1.5">
                  <input
                    id={inputId}
                    type="checkbox"
                    className="h-4 w-4 shrink-0 rounded border-gray-300 accent-indigo-600 disabled:opacity-50"
                    checked={ticked}
                    disabled={busy}
                    onChange={(event) =>
                      void put({
                        allowed_tools: toggledTools(agent.allowed_tools, key, event.target.checked),
                      })
                    }
                  />
                  <label htmlFor={inputId} className="text-sm text-gray-900 dark:text-gray-100">
                    {allowedLabel(key)}
                    {makesChanges(key) && " "}
                    {makesChanges(key) && (
                      <span className="ml-1 rounded bg-amber-100 px-1.5 py-0.5 text-xs font-medium text-amber-900 dark:bg-amber-900/50 dark:text-amber-100">
                        makes changes
                      </span>
                    )}
                  </label>
                </li>
              );
            })}
          </ul>
        </fieldset>
      </section>

      {agent.status !== "canceled" && (
        <div className="mt-4">
          <button
            type="button"
            className="rounded-lg px-3 py-1.5 text-sm font-medium text-red-700 hover:bg-red-50 focus-visible:ring-2 focus-visible:ring-red-500 focus-visible:outline-none disabled:opacity-50 dark:text-red-300 dark:hover:bg-red-950/40"
            disabled={busy}
            onClick={() => setConfirmingCancel(true)}
          >
            Cancel this agent
          </button>
        </div>
      )}

      <ActivitySection agentId={agent.id} canRun={agent.status === "active"} />

      {confirmingCancel && (
        <ConfirmDialog
          title={`Cancel ${agent.name}?`}
          message="Everything it has already done stays in your schedule and audit log."
          confirmLabel="Cancel agent"
          danger
          onConfirm={() => void cancel()}
          onCancel={() => setConfirmingCancel(false)}
        />
      )}
    </div>
  );
}
