import { useCallback, useEffect, useState } from "react";
import { AlertTriangle, Loader2, Plus } from "lucide-react";
import { listAgentRuns, listAgentTypes, type AdminRun, type AgentType, type AgentTypeList } from "./api";
import { RECENT_RUNS, agentTypeStatus, anyWithoutRuntime, modelText, runOutcome, runTone } from "./console";
import { AgentTypeEditor } from "./AgentTypeEditor";
import {
  ErrorBox,
  ViewHeading,
  cellClass,
  headCellClass,
  localDateTime,
  panelClass,
  primaryButton,
  secondaryButton,
  tableClass,
  toneText,
} from "./parts";

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function AgentsView() {
  const [catalog, setCatalog] = useState<AgentTypeList | null>(null);
  const [runs, setRuns] = useState<AdminRun[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState<AgentType | "new" | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      const list = await listAgentTypes();
      let recent: AdminRun[] = [];
      try {
        recent = await listAgentRuns();
      } catch {
        recent = [];
      }
      setCatalog(list);
      setRuns(recent);
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const types = catalog?.agent_types ?? [];
  const runnable = catalog?.runnable_codes ?? [];

  return (
    <section className={panelClass}>
      <ViewHeading title="Office Agents">
        <button type="button" className={primaryButton} onClick={() => setEditing("new")}>
          <Plus className="h-4 w-4" aria-hidden="true" />
          New agent type
        </button>
      </ViewHeading>
      {error !== null && <ErrorBox>{error}</ErrorBox>}
      {loading && catalog === null ? (
        <p className="flex items-center gap-2 py-6 text-sm text-gray-500 dark:text-gray-400" role="status">
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
          Loading catalog…
        </p>
      ) : catalog !== null ? (
        <>
          <div className="mt-2 overflow-x-auto">
            <table className={tableClass}>
              <thead>
                <tr>
                  {["Code", "Name", "Model", "Tools", "Hired", "Status"].map((h) => (
                    <th key={h} className={headCellClass} scope="col">
                      {h}
                    </th>
                  ))}
                  <th className={headCellClass} scope="col">
                    <span className="sr-only">Edit</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {types.map((type) => {
                  const status = agentTypeStatus(type, runnable);
                  return (
                    <tr key={type.id ?? type.code}>
                      <td className={`${cellClass} font-mono text-xs`}>{type.code}</td>
                      <td className={`${cellClass} font-medium text-gray-900 dark:text-white`}>
                        {type.name}
                      </td>
                      <td className={cellClass}>
                        {modelText(type)}
                        {type.base_url !== null && type.base_url !== "" && (
                          <div className="text-xs text-gray-500 dark:text-gray-400">{type.base_url}</div>
                        )}
                      </td>
                      <td className={cellClass}>{type.enabled_tools.length}</td>
                      <td className={cellClass}>{type.hired_count ?? 0}</td>
                      <td className={`${cellClass} font-medium ${toneText[status.tone]}`}>
                        <span className="inline-flex items-center gap-1">
                          {status.warning === true && (
                            <AlertTriangle className="h-4 w-4" aria-hidden="true" />
                          )}
                          {status.label}
                        </span>
                      </td>
                      <td className={cellClass}>
                        <button
                          type="button"
                          className={secondaryButton}
                          aria-label={`Edit ${type.name}`}
                          onClick={() => setEditing(type)}
                        >
                          Edit
                        </button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          {anyWithoutRuntime(types, runnable) && (
            <p className="mt-3 flex items-start gap-2 text-sm text-amber-700 dark:text-amber-300">
              <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" aria-hidden="true" />A type marked “No
              runtime” can be hired, yet this service has no implementation for it, so its agents cannot run.
              Set it inactive (untick Hireable) until a release ships its tools.
            </p>
          )}
          {runs.length > 0 && (
            <div className="mt-8">
              <h3 className="mb-2 text-base font-semibold text-gray-900 dark:text-white">
                Recent runs (all orgs)
              </h3>
              <div className="overflow-x-auto">
                <table className={tableClass}>
                  <thead>
                    <tr>
                      {["When", "Org", "Agent", "Status", "Tokens", "Outcome"].map((h) => (
                        <th key={h} className={headCellClass} scope="col">
                          {h}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {runs.slice(0, RECENT_RUNS).map((run) => (
                      <tr key={run.id}>
                        <td className={`${cellClass} whitespace-nowrap`}>{localDateTime(run.started_at)}</td>
                        <td className={cellClass}>{run.org_name}</td>
                        <td className={`${cellClass} font-mono text-xs`}>{run.agent_code}</td>
                        <td className={`${cellClass} whitespace-nowrap`}>
                          <span className={toneText[runTone(run.status)]}>{run.status}</span>
                          {run.dry_run && <span className={toneText.amber}> · preview</span>}
                        </td>
                        <td className={cellClass}>{run.tokens}</td>
                        <td className={`${cellClass} max-w-xs truncate`} title={runOutcome(run)}>
                          {runOutcome(run)}
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            </div>
          )}
        </>
      ) : null}
      {editing !== null && catalog !== null && (
        <AgentTypeEditor
          initial={editing === "new" ? null : editing}
          toolsByCode={catalog.tools_by_code}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
        />
      )}
    </section>
  );
}
