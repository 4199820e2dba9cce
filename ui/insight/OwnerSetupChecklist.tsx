// The owner's organisation set-up steps above the dashboard, until done or dismissed here.
import { Check, ChevronRight, Settings2, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import type { OnboardingStatus } from "../core/onboarding";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { getOnboardingStatus } from "./api";
import { SETUP_STEPS, setupDismissKey, setupStepsDone, permsReviewedKey } from "./setupSteps";

function readMark(key: string): boolean {
  try {
    return localStorage.getItem(key) === "1";
  } catch {
    return false;
  }
}

function writeMark(key: string) {
  try {
    localStorage.setItem(key, "1");
  } catch (error) {
    console.error("Could not store the mark", error);
  }
}

const DISMISS = "Dismiss — you can finish this from Settings any time";

export function OwnerSetupChecklist() {
  const { isOwner } = useRoleAccess();
  const orgId = sessionStore((s) => s.orgId);
  const navigate = useNavigate();
  const [status, setStatus] = useState<OnboardingStatus | null>(null);
  const [dismissedFor, setDismissedFor] = useState<string | null>(null);
  const dismissed = !!orgId && (dismissedFor === orgId || readMark(setupDismissKey(orgId)));
  const wanted = isOwner && !!orgId && !dismissed;

  useEffect(() => {
    if (!wanted) return;
    let live = true;
    getOnboardingStatus()
      .then((s) => live && setStatus(s))
      .catch((error: unknown) => console.error("Could not load the onboarding status", error));
    return () => {
      live = false;
    };
  }, [wanted]);

  if (!wanted || !orgId || !status) return null;
  const done = setupStepsDone(status, readMark(permsReviewedKey(orgId)));
  const count = SETUP_STEPS.filter((step) => done[step.key]).length;
  if (count === SETUP_STEPS.length) return null;

  return (
    <section
      aria-label="Set up your organization"
      className="mb-4 rounded-lg border border-blue-200 bg-blue-50 p-4 dark:border-blue-900 dark:bg-blue-950/40"
    >
      <div className="flex items-start gap-3">
        <Settings2 className="mt-0.5 h-5 w-5 shrink-0 text-blue-700 dark:text-blue-300" aria-hidden="true" />
        <div className="min-w-0 flex-1">
          <h2 className="text-sm font-semibold text-gray-900 dark:text-gray-100">Set up your organization</h2>
          <p className="text-xs text-gray-700 dark:text-gray-300">
            {count} of 3 steps done — locations, team, permissions and the setup your org needs.
          </p>
          <div
            className="mt-2 h-1.5 overflow-hidden rounded-full bg-blue-100 dark:bg-blue-900/50"
            role="progressbar"
            aria-label="Set-up progress"
            aria-valuemin={0}
            aria-valuemax={3}
            aria-valuenow={count}
          >
            <div className="h-full rounded-full bg-blue-600" style={{ width: `${(count / 3) * 100}%` }} />
          </div>
          <ul className="mt-3 grid gap-2 sm:grid-cols-3">
            {SETUP_STEPS.map((step) => {
              const complete = done[step.key];
              return (
                <li key={step.key}>
                  <button
                    type="button"
                    disabled={complete}
                    onClick={() => {
                      if (step.key === "permissions") writeMark(permsReviewedKey(orgId));
                      void navigate(step.to);
                    }}
                    className="group flex w-full items-start gap-2 rounded-md border border-transparent bg-white/80 p-2 text-left hover:border-blue-300 disabled:cursor-default disabled:opacity-70 dark:bg-gray-900/60"
                  >
                    <span
                      className={`mt-0.5 flex h-4 w-4 shrink-0 items-center justify-center rounded-full border ${
                        complete ? "border-green-700 bg-green-700 text-white" : "border-gray-500"
                      }`}
                    >
                      {complete && <Check className="h-3 w-3" aria-hidden="true" />}
                    </span>
                    <span className="min-w-0 flex-1">
                      <span
                        className={`block text-sm font-medium text-gray-900 dark:text-gray-100 ${complete ? "line-through" : ""}`}
                      >
                        {step.label}
                      </span>
                      <span className="block text-xs text-gray-600 dark:text-gray-300">
                        {step.description}
                      </span>
                    </span>
                    {!complete && (
                      <ChevronRight className="mt-0.5 h-4 w-4 text-gray-500" aria-hidden="true" />
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
        <button
          type="button"
          onClick={() => {
            writeMark(setupDismissKey(orgId));
            setDismissedFor(orgId);
          }}
          title={DISMISS}
          aria-label={DISMISS}
          className="rounded p-1 text-gray-600 hover:bg-white/60 hover:text-gray-900 dark:text-gray-300 dark:hover:bg-gray-800"
        >
          <X className="h-4 w-4" aria-hidden="true" />
        </button>
      </div>
    </section>
  );
}
