// The agent's runs: starting one and following it, each run's actions, and undo.
import { Ban, Check, ChevronDown, ChevronRight, Eye, Loader2, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { listLocations, listStaff } from "../core/reference";
import { getRun, listRuns, revertAction, revertRun, startRun } from "./api";
import { changeView, type ChangeContext } from "./changes";
import {
  actionUndo,
  activityLabel,
  canUndoRun,
  localDateTime,
  outcome,
  runStatus,
  stepText,
  tokensLine,
  type OutcomeMark,
} from "./detail";
import { followRun } from "./follow";
import { Badge, cardClass, ErrorBox, primaryButton, secondaryButton } from "./parts";
import type { AgentAction, Run, RunDetail } from "./types";

const MARKS: Record<OutcomeMark, { Icon: typeof Check; className: string }> = {
  tick: { Icon: Check, className: "text-green-600 dark:text-green-400" },
  eye: { Icon: Eye, className: "text-amber-600 dark:text-amber-400" },
  "no-entry": { Icon: Ban, className: "text-gray-500 dark:text-gray-400" },
  warning: { Icon: TriangleAlert, className: "text-red-600 dark:text-red-400" },
};

const undoButton =
  "rounded-md px-2 py-1 text-xs font-medium text-indigo-700 hover:bg-indigo-50 focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none disabled:cursor-not-allowed disabled:opacity-50 dark:text-indigo-300 dark:hover:bg-indigo-950/50";

function InlineError({ children }: { children: string }) {
  return (
    <p role="alert" className="mt-1 text-sm text-red-700 dark:text-red-300">
      {children}
    </p>
  );
}

function ActionRow({
  action,
  undoing,
  failure,
  context,
  onUndo,
}: {
  action: AgentAction;
  undoing: boolean;
  failure: string | undefined;
  context: ChangeContext;
  onUndo: () => void;
}) {
  const shown = outcome(action.outcome);
  const { Icon, className } = MARKS[shown.mark];
  const undo = actionUndo(action);
  const changes = (action.changes ?? []).map((change) => changeView(change, context));
  return (
    <li className="py-2.5">
      <div className="flex flex-wrap items-center gap-2">
        <Icon className={`h-4 w-4 shrink-0 ${className}`} aria-hidden="true" />
        <span className="text-sm font-medium text-gray-900 dark:text-gray-100">
          {activityLabel(action.tool)}
        </span>
        <Badge tone={shown.tone}>{shown.label}</Badge>
        {undo === "undo" && (
          <button type="button" className={`${undoButton} ml-auto`} disabled={undoing} onClick={onUndo}>
            {undoing && <Loader2 className="mr-1 inline h-3 w-3 animate-spin" aria-hidden="true" />}
            Undo
          </button>
        )}
        {undo === "undone" && (
          <span className="ml-auto text-xs text-gray-600 dark:text-gray-300">Undone</span>
        )}
      </div>
      {action.description && (
        <p className="mt-1 pl-6 text-sm text-gray-700 dark:text-gray-200">{action.description}</p>
      )}
      {action.error && <p className="mt-1 pl-6 text-sm text-red-700 dark:text-red-300">{action.error}</p>}
      {changes.length > 0 && (
        <ul className="mt-1.5 space-y-1 pl-6" aria-label="Changes">
          {changes.map((change, index) => (
            <li key={index} className="rounded-md bg-gray-50 px-2.5 py-1.5 text-xs dark:bg-gray-900/60">
              <span className="font-medium text-gray-900 dark:text-gray-100">{change.record}</span>
              {change.kind !== "changed" && (
                <span className="text-gray-600 dark:text-gray-300"> · {change.kind}</span>
              )}
              {change.fields.length > 0 && (
                <dl className="mt-0.5 grid grid-cols-[max-content_1fr] gap-x-3 text-gray-700 dark:text-gray-200">
                  {change.fields.map((field) => (
                    <div key={field.field} className="contents">
                      <dt className="text-gray-600 dark:text-gray-300">{field.field}</dt>
                      <dd>
                        {change.kind === "created"
                          ? field.after
                          : change.kind === "removed"
                            ? field.before
                            : `${field.before} → ${field.after}`}
                      </dd>
                    </div>
                  ))}
                </dl>
              )}
            </li>
          ))}
        </ul>
      )}
      {failure && (
        <div className="pl-6">
          <InlineError>{failure}</InlineError>
        </div>
      )}
    </li>
  );
}

function RunBody({
  run,
  detail,
  undoing,
  failures,
  context,
  onUndoAction,
  onUndoRun,
}: {
  run: Run;
  detail: RunDetail | null | undefined;
  undoing: string | null;
  failures: Record<string, string>;
  context: ChangeContext;
  onUndoAction: (action: AgentAction) => void;
  onUndoRun: () => void;
}) {
  if (detail === undefined) return <p className="text-sm text-gray-600 dark:text-gray-300">Loading…</p>;
  const actions = detail?.actions ?? [];
  const steps = (detail?.steps ?? []).map(stepText).filter((text) => text !== "");
  const runKey = `run:${run.id}`;
  return (
    <div>
      {actions.length === 0 ? (
        <p className="text-sm text-gray-600 dark:text-gray-300">No actions recorded.</p>
      ) : (
        <ul className="divide-y divide-gray-100 dark:divide-gray-700" aria-label="Actions">
          {actions.map((action) => (
            <ActionRow
              key={action.id}
              action={action}
              undoing={undoing !== null}
              failure={failures[action.id]}
              context={context}
              onUndo={() => onUndoAction(action)}
            />
          ))}
        </ul>
      )}
      {steps.length > 0 && (
        <details className="mt-2 text-sm">
          <summary className="cursor-pointer text-gray-700 dark:text-gray-200">Steps</summary>
          <ol className="mt-1 list-decimal space-y-0.5 pl-6 text-gray-700 dark:text-gray-200">
            {steps.map((text, index) => (
              <li key={index} className="whitespace-pre-line">
                {text}
              </li>
            ))}
          </ol>
        </details>
      )}
      <div className="mt-2 flex flex-wrap items-center gap-3">
        <p className="text-xs text-gray-600 dark:text-gray-300">{tokensLine(run)}</p>
        {canUndoRun(run, actions) && (
          <button
            type="button"
            className={`${undoButton} ml-auto`}
            disabled={undoing !== null}
            onClick={onUndoRun}
          >
            {undoing === runKey && (
              <Loader2 className="mr-1 inline h-3 w-3 animate-spin" aria-hidden="true" />
            )}
            Undo run
          </button>
        )}
      </div>
      {failures[runKey] && <InlineError>{failures[runKey]}</InlineError>}
    </div>
  );
}

export function ActivitySection({ agentId, canRun }: { agentId: string; canRun: boolean }) {
  const [runs, setRuns] = useState<Run[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [following, setFollowing] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);
  // A run's actions once read; null: the read failed, so the next expansion asks again.
  const [details, setDetails] = useState<Record<string, RunDetail | null>>({});
  const [undoing, setUndoing] = useState<string | null>(null);
  // Undo refusals (a later change in the way, say) show beside what was clicked.
  const [failures, setFailures] = useState<Record<string, string>>({});
  const mounted = useRef(true);
  const shownRuns = useRef<Run[]>([]);
  const expandedRef = useRef<string | null>(null);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Changes name people and places by id: show their names where the lists can be read.
  const [names, setNames] = useState<ReadonlyMap<string, string>>(new Map());
  useEffect(() => {
    let current = true;
    void Promise.allSettled([listStaff(), listLocations()]).then(([staff, locations]) => {
      if (!current) return;
      const found = new Map<string, string>();
      if (staff.status === "fulfilled")
        for (const person of staff.value) found.set(person.id, person.full_name);
      if (locations.status === "fulfilled")
        for (const place of locations.value) found.set(place.id, place.name);
      setNames(found);
    });
    return () => {
      current = false;
    };
  }, []);
  const context: ChangeContext = { names, formatInstant: localDateTime };

  const readDetail = useCallback(
    async (runId: string) => {
      try {
        const detail = await getRun(agentId, runId);
        if (mounted.current) setDetails((held) => ({ ...held, [runId]: detail }));
      } catch (failure) {
        console.error("Could not read the run", failure);
        if (mounted.current) setDetails((held) => ({ ...held, [runId]: null }));
      }
    },
    [agentId],
  );

  /** Shows a fresh list; a run whose status moved on has new actions, so its remembered ones go. */
  const showRuns = useCallback(
    (next: Run[]) => {
      const before = new Map(shownRuns.current.map((run) => [run.id, run.status]));
      shownRuns.current = next;
      setRuns(next);
      const moved = next
        .filter((run) => before.has(run.id) && before.get(run.id) !== run.status)
        .map((r) => r.id);
      if (moved.length === 0) return;
      setDetails((held) => Object.fromEntries(Object.entries(held).filter(([id]) => !moved.includes(id))));
      if (expandedRef.current && moved.includes(expandedRef.current)) void readDetail(expandedRef.current);
    },
    [readDetail],
  );

  useEffect(() => {
    let current = true;
    listRuns(agentId).then(
      (list) => {
        if (!current) return;
        showRuns(list);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(errorText(failure, "Could not load the runs."));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [agentId, showRuns]);

  const start = async (dryRun: boolean) => {
    setError(null);
    setFollowing(true);
    try {
      await startRun(agentId, dryRun);
      await followRun({
        readRuns: () => listRuns(agentId),
        onRuns: showRuns,
        stopped: () => !mounted.current,
      });
    } catch (failure) {
      if (mounted.current) setError(errorText(failure, "Could not start the run."));
    } finally {
      if (mounted.current) setFollowing(false);
    }
  };

  const toggle = (runId: string) => {
    const next = expanded === runId ? null : runId;
    expandedRef.current = next;
    setExpanded(next);
    if (next !== null && (details[next] === undefined || details[next] === null)) {
      if (details[next] === null) setDetails(({ [next]: _failed, ...rest }) => rest);
      void readDetail(next);
    }
  };

  const undo = async (key: string, runId: string, send: () => Promise<unknown>) => {
    setUndoing(key);
    setFailures(({ [key]: _old, ...rest }) => rest);
    try {
      await send();
      await readDetail(runId);
    } catch (failure) {
      if (mounted.current)
        setFailures((held) => ({ ...held, [key]: errorText(failure, "Could not undo this.") }));
    } finally {
      if (mounted.current) setUndoing(null);
    }
  };

  const disabled = following || !canRun;

  return (
    <section aria-labelledby="agent-activity" className={`${cardClass} mt-6`}>
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <h2 id="agent-activity" className="text-base font-semibold text-gray-900 dark:text-gray-100">
          Activity
        </h2>
        <div className="flex gap-2">
          <button
            type="button"
            className={secondaryButton}
            disabled={disabled}
            onClick={() => void start(true)}
          >
            Preview run
          </button>
          <button
            type="button"
            className={primaryButton}
            disabled={disabled}
            onClick={() => void start(false)}
          >
            {following && <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />}
            Run now
          </button>
        </div>
      </div>
      {error && <ErrorBox>{error}</ErrorBox>}
      {loading ? (
        <p className="text-sm text-gray-600 dark:text-gray-300">Loading…</p>
      ) : runs.length === 0 ? (
        <p className="text-sm text-gray-600 dark:text-gray-300">
          This agent hasn&apos;t run yet. Use &ldquo;Preview run&rdquo; to see what it would do without
          changing anything.
        </p>
      ) : (
        <ul className="divide-y divide-gray-200 rounded-lg border border-gray-200 dark:divide-gray-700 dark:border-gray-700">
          {runs.map((run) => {
            const open = expanded === run.id;
            const status = runStatus(run.status);
            return (
              <li key={run.id}>
                <button
                  type="button"
                  aria-expanded={open}
                  onClick={() => toggle(run.id)}
                  className="flex w-full items-start gap-2 px-3 py-2.5 text-left hover:bg-gray-50 focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none focus-visible:ring-inset dark:hover:bg-gray-700/40"
                >
                  {open ? (
                    <ChevronDown className="mt-0.5 h-4 w-4 shrink-0 text-gray-500" aria-hidden="true" />
                  ) : (
                    <ChevronRight className="mt-0.5 h-4 w-4 shrink-0 text-gray-500" aria-hidden="true" />
                  )}
                  <span className="min-w-0 flex-1">
                    <span className="flex flex-wrap items-center gap-2">
                      <span className="text-sm font-medium text-gray-900 dark:text-gray-100">
                        {localDateTime(run.started_at)}
                      </span>
                      <Badge tone={status.tone}>{status.label}</Badge>
                      {run.dry_run && <Badge tone="amber">Preview</Badge>}
                      {run.trigger === "manual" && (
                        <span className="text-xs text-gray-600 dark:text-gray-300">started by you</span>
                      )}
                    </span>
                    {run.summary && (
                      <span className="mt-1 block text-sm whitespace-pre-line text-gray-700 dark:text-gray-200">
                        {run.summary}
                      </span>
                    )}
                  </span>
                </button>
                {open && (
                  <div className="border-t border-gray-100 px-3 py-3 pl-9 dark:border-gray-700">
                    <RunBody
                      run={run}
                      detail={details[run.id]}
                      undoing={undoing}
                      failures={failures}
                      context={context}
                      onUndoAction={(action) =>
                        void undo(action.id, run.id, () => revertAction(agentId, action.id))
                      }
                      onUndoRun={() => void undo(`run:${run.id}`, run.id, () => revertRun(agentId, run.id))}
                    />
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
