import { useEffect, useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { ErrorLine, Section } from "../parts";
import { getCatalog, getRules, putRule } from "./api";
import { cellState, matrixRows, withRule } from "./matrix";
import type { AutomationRule, CatalogAction } from "./types";

const cellKey = (event: string, action: string) => `${event} ${action}`;

export function AutomationsTab({ orgId }: { orgId: string }) {
  const [catalog, setCatalog] = useState<CatalogAction[]>([]);
  const [rules, setRules] = useState<AutomationRule[]>([]);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    Promise.all([getCatalog(), getRules()]).then(
      ([actions, stored]) => {
        if (!current) return;
        setCatalog(actions);
        setRules(stored);
      },
      (failure: unknown) => {
        if (current) setError(errorText(failure, "Failed to load the automations"));
      },
    );
    return () => {
      current = false;
    };
  }, [orgId]);

  // Nothing to draw without a catalogue; a failed read still says why.
  if (catalog.length === 0) return error ? <ErrorLine>{error}</ErrorLine> : null;

  const change = async (rule: AutomationRule) => {
    const key = cellKey(rule.event, rule.action);
    setBusy((held) => new Set(held).add(key));
    setError(null);
    try {
      await putRule(rule);
      setRules((held) => withRule(held, rule));
    } catch (failure) {
      setError(errorText(failure, "Failed to change the automation"));
    } finally {
      setBusy((held) => {
        const next = new Set(held);
        next.delete(key);
        return next;
      });
    }
  };

  return (
    <Section
      title="Automations"
      help="Choose which in-app actions fire automatically when shift events occur. Adding new action types only requires a backend change — no UI update needed."
    >
      <div className="overflow-x-auto">
        <table className="w-full text-left text-sm">
          <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
            <tr>
              <th className="py-2 pr-3 font-medium">Event</th>
              {catalog.map((action) => (
                <th key={action.key} className="px-3 py-2 text-center font-medium">
                  {action.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
            {matrixRows(catalog).map((event) => (
              <tr key={event.key}>
                <th scope="row" className="py-2.5 pr-3 font-normal text-gray-900 dark:text-gray-100">
                  {event.row}
                </th>
                {catalog.map((action) => {
                  const state = cellState(rules, action, event.key);
                  return (
                    <td key={action.key} className="px-3 py-2.5 text-center">
                      {state === "unsupported" ? (
                        <>
                          <span className="text-gray-500 dark:text-gray-400" aria-hidden="true">
                            —
                          </span>
                          <span className="sr-only">Not available</span>
                        </>
                      ) : (
                        <input
                          type="checkbox"
                          aria-label={`${event.row}: ${action.label}`}
                          className="h-4 w-4 rounded border-gray-300 accent-indigo-600 disabled:opacity-50"
                          checked={state}
                          disabled={busy.has(cellKey(event.key, action.key))}
                          onChange={() =>
                            void change({ event: event.key, action: action.key, enabled: !state })
                          }
                        />
                      )}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="mt-3 text-xs text-gray-600 dark:text-gray-400">
        Changes take effect immediately. Orgs with no saved rules use built-in defaults.
      </p>
      {error && <ErrorLine>{error}</ErrorLine>}
    </Section>
  );
}
