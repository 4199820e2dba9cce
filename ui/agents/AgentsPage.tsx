// The roster: every agent type the service offers, whether it is hired, and hiring.
import { Loader2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { errorText } from "../core/dialogs/errorText";
import { useRoleAccess } from "../core/stores/roleAccess";
import { getCatalog, hireAgent, listAgents } from "./api";
import { AgentIcon, Badge, ErrorBox, primaryButton, secondaryButton } from "./parts";
import { cardState } from "./roster";
import type { CatalogEntry, HiredAgent } from "./types";

// A card that cannot be hired yet is dimmed by its surface, not by opacity: its text must stay
// as readable as any other.
const LIVE_CARD = "border-gray-200 bg-white dark:border-gray-700 dark:bg-gray-800";
const DIMMED_CARD = "border-dashed border-gray-300 bg-gray-50 dark:border-gray-600 dark:bg-gray-900/60";

export default function AgentsPage() {
  const navigate = useNavigate();
  const access = useRoleAccess();
  const [catalog, setCatalog] = useState<CatalogEntry[]>([]);
  const [agents, setAgents] = useState<HiredAgent[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [hiring, setHiring] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  // Each list is shown as soon as it arrives; the first failure ends the wait.
  const load = useCallback(async () => {
    try {
      await Promise.all([
        getCatalog().then((list) => mounted.current && setCatalog(list)),
        listAgents().then((list) => mounted.current && setAgents(list)),
      ]);
    } finally {
      if (mounted.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    load().catch((failure: unknown) => {
      if (mounted.current) setError(errorText(failure, "Could not load the agents."));
    });
  }, [load]);

  const hire = async (code: string) => {
    setError(null);
    setHiring(code);
    try {
      await hireAgent(code);
      await load();
    } catch (failure) {
      if (mounted.current) setError(errorText(failure, "Could not hire this agent."));
    } finally {
      if (mounted.current) setHiring(null);
    }
  };

  const mayHire = access.can("agents.manage");

  return (
    <div className="mx-auto max-w-6xl px-6 pt-5 pb-8">
      <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">Office Agents</h1>
      <p className="mt-1 max-w-3xl text-sm text-gray-600 dark:text-gray-300">
        Hire an AI agent to take on the repetitive parts of running your office. You stay in control: you
        choose what each agent is allowed to do, and you can stop it at any time.
      </p>

      <div className="mt-5">
        {error && <ErrorBox>{error}</ErrorBox>}
        {loading ? (
          <div
            role="status"
            className="flex items-center gap-2 py-10 text-sm text-gray-600 dark:text-gray-300"
          >
            <Loader2 className="h-5 w-5 animate-spin text-indigo-500" aria-hidden="true" />
            Loading agents…
          </div>
        ) : (
          <ul className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
            {catalog.map((entry) => {
              const state = cardState(entry, agents);
              const { footer } = state;
              return (
                <li
                  key={entry.code}
                  aria-label={entry.name}
                  data-dimmed={state.dimmed || undefined}
                  className={`flex flex-col rounded-xl border p-5 ${state.dimmed ? DIMMED_CARD : LIVE_CARD}`}
                >
                  <div className="flex items-start gap-3">
                    <AgentIcon name={entry.icon} muted={state.dimmed} />
                    <div className="min-w-0 flex-1">
                      <h2 className="font-semibold text-gray-900 dark:text-gray-100">{entry.name}</h2>
                      {entry.tagline && (
                        <p className="text-sm text-gray-600 dark:text-gray-300">{entry.tagline}</p>
                      )}
                    </div>
                    {state.badge && <Badge tone={state.badge.tone}>{state.badge.label}</Badge>}
                  </div>
                  <p className="mt-3 text-sm text-gray-700 dark:text-gray-200">{entry.description}</p>
                  {state.lines.map((line) => (
                    <p key={line} className="mt-1 text-xs font-medium text-gray-600 dark:text-gray-300">
                      {line}
                    </p>
                  ))}
                  <div className="mt-auto pt-4">
                    <div className="flex justify-end border-t border-gray-100 pt-3 dark:border-gray-700">
                      {footer.kind === "unavailable" && (
                        <span className="text-sm text-gray-600 dark:text-gray-300">{footer.text}</span>
                      )}
                      {footer.kind === "manage" && (
                        <button
                          type="button"
                          className={secondaryButton}
                          onClick={() => navigate(`/agents/${encodeURIComponent(footer.agentId)}`)}
                        >
                          Manage
                        </button>
                      )}
                      {footer.kind === "hire" && (
                        <button
                          type="button"
                          className={primaryButton}
                          disabled={hiring !== null || !mayHire}
                          onClick={() => void hire(entry.code)}
                        >
                          {hiring === entry.code && (
                            <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
                          )}
                          {footer.label}
                        </button>
                      )}
                    </div>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
        <p className="mt-6 max-w-3xl text-sm text-gray-600 dark:text-gray-300">
          Every agent starts in preview mode: it tells you what it would do without changing anything, until
          you turn that off. You can stop an agent at any time, and everything it does is recorded in your
          audit log and can be undone.
        </p>
      </div>
    </div>
  );
}
