// The owner's first steps, until every step is done or this computer dismissed them.
import { Check, ChevronRight, Rocket, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { featureFlags } from "../../core/reference";
import { useRoleAccess } from "../../core/stores/roleAccess";
import { sessionStore } from "../../core/stores/sessionStore";
import { checklistSteps, dismissKey, getOnboardingStatus, type OnboardingStatus } from "./onboarding";

function readDismissed(orgId: string | null): boolean {
  if (!orgId) return false;
  try {
    return localStorage.getItem(dismissKey(orgId)) === "1";
  } catch {
    return false;
  }
}

export function GetStartedChecklist({ refresh, onNewShift }: { refresh: number; onNewShift: () => void }) {
  const { isOwner } = useRoleAccess();
  const orgId = sessionStore((s) => s.orgId);
  const clientsEnabled = featureFlags((s) => s.clientsEnabled);
  const navigate = useNavigate();
  const [status, setStatus] = useState<OnboardingStatus | null>(null);
  const [dismissed, setDismissed] = useState(() => readDismissed(orgId));

  useEffect(() => setDismissed(readDismissed(orgId)), [orgId]);

  useEffect(() => {
    if (!isOwner) return;
    let live = true;
    getOnboardingStatus()
      .then((s) => live && setStatus(s))
      .catch((e: unknown) => console.error("Failed to load the onboarding status", e));
    return () => {
      live = false;
    };
  }, [isOwner, refresh]);

  if (!isOwner || dismissed || !status) return null;
  const steps = checklistSteps(clientsEnabled);
  const done = steps.filter((s) => status[s.key]).length;
  if (done === steps.length) return null;

  const dismiss = () => {
    try {
      if (orgId) localStorage.setItem(dismissKey(orgId), "1");
    } catch (e) {
      console.error("Could not store the dismissal", e);
    }
    setDismissed(true);
  };

  return (
    <section
      aria-label="Get started"
      className="mx-4 mt-3 rounded-lg border border-blue-200 bg-gradient-to-r from-blue-50 to-indigo-50 p-4 dark:border-blue-900 dark:from-blue-950/40 dark:to-indigo-950/40"
    >
      <div className="flex items-start gap-3">
        <Rocket className="mt-0.5 h-5 w-5 shrink-0 text-blue-600 dark:text-blue-400" />
        <div className="min-w-0 flex-1">
          <h2 className="text-sm font-semibold">Get started with Rotaly Scheduling</h2>
          <p className="text-xs text-gray-600 dark:text-gray-400">
            {done} of {steps.length} steps done — finish these to build your first roster.
          </p>
          <div
            className="mt-2 h-1.5 overflow-hidden rounded-full bg-blue-100 dark:bg-blue-900/50"
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={steps.length}
            aria-valuenow={done}
          >
            <div
              className="h-full rounded-full bg-blue-600"
              style={{ width: `${(done / steps.length) * 100}%` }}
            />
          </div>
          <ul className="mt-3 grid gap-2 sm:grid-cols-2 lg:grid-cols-5">
            {steps.map((step) => {
              const complete = status[step.key];
              return (
                <li key={step.key}>
                  <button
                    type="button"
                    disabled={complete}
                    onClick={() =>
                      step.action.kind === "navigate" ? navigate(step.action.to) : onNewShift()
                    }
                    className="group flex w-full items-start gap-2 rounded-md border border-transparent bg-white/70 p-2 text-left hover:border-blue-300 disabled:cursor-default disabled:opacity-70 disabled:hover:border-transparent dark:bg-gray-900/50"
                  >
                    <span
                      className={
                        "mt-0.5 flex h-4 w-4 shrink-0 items-center justify-center rounded-full border " +
                        (complete ? "border-green-600 bg-green-600 text-white" : "border-gray-400")
                      }
                    >
                      {complete && <Check className="h-3 w-3" />}
                    </span>
                    <span className="min-w-0 flex-1">
                      <span className={"block text-sm font-medium " + (complete ? "line-through" : "")}>
                        {step.label}
                      </span>
                      <span className="block text-xs text-gray-500 dark:text-gray-400">
                        {step.description}
                      </span>
                    </span>
                    {!complete && (
                      <ChevronRight className="mt-0.5 h-4 w-4 text-gray-400 group-hover:text-blue-600" />
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
        <button
          type="button"
          onClick={dismiss}
          title="Dismiss — you can complete these from Settings any time"
          aria-label="Dismiss — you can complete these from Settings any time"
          className="rounded p-1 text-gray-500 hover:bg-white/60 hover:text-gray-800 dark:hover:bg-gray-800"
        >
          <X className="h-4 w-4" />
        </button>
      </div>
    </section>
  );
}
