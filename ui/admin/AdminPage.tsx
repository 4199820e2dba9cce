import { useCallback, useEffect, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { LogOut, ShieldCheck } from "lucide-react";
import { adminSessionStore } from "../core/stores/adminSessionStore";
import { ThemeToggle } from "../core/frame/ThemeToggle";
import { listTickets } from "./api";
import { openTicketCount } from "./console";
import { AgentsView } from "./AgentsView";
import { OrganisationsView } from "./OrganisationsView";
import { SupportView } from "./SupportView";

type View = "orgs" | "agents" | "support";

export default function AdminPage() {
  const token = adminSessionStore((s) => s.token);
  const fullName = adminSessionStore((s) => s.fullName);
  const navigate = useNavigate();
  const [view, setView] = useState<View>("orgs");
  const [openCount, setOpenCount] = useState(0);

  useEffect(() => {
    if (token === null) return;
    let live = true;
    listTickets()
      .then((tickets) => {
        if (live) setOpenCount(openTicketCount(tickets));
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [token]);

  const onOpenCount = useCallback((n: number) => setOpenCount(n), []);

  if (token === null) return <Navigate to="/admin/login" replace />;

  const tab = (value: View, label: string, badge?: number) => (
    <button
      type="button"
      aria-current={view === value ? "page" : undefined}
      onClick={() => setView(value)}
      className={
        view === value
          ? "inline-flex items-center gap-2 rounded-lg bg-indigo-600 px-3 py-1.5 text-sm font-semibold text-white"
          : "inline-flex items-center gap-2 rounded-lg px-3 py-1.5 text-sm font-medium text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
      }
    >
      {label}
      {badge !== undefined && badge > 0 && (
        <span
          className="rounded-full bg-blue-500 px-1.5 text-xs font-semibold text-white"
          aria-label={`${badge} open`}
        >
          {badge}
        </span>
      )}
    </button>
  );

  return (
    <div className="min-h-screen bg-gray-50 dark:bg-gray-950">
      <header className="border-b border-gray-200 bg-white dark:border-gray-800 dark:bg-gray-900">
        <div className="mx-auto flex max-w-6xl flex-wrap items-center justify-between gap-3 px-6 py-3">
          <div className="flex items-center gap-3">
            <ShieldCheck className="h-6 w-6 text-indigo-500" aria-hidden="true" />
            <div>
              <h1 className="text-base font-semibold text-gray-900 dark:text-white">Rotaly Admin</h1>
              <p className="text-xs text-gray-500 dark:text-gray-400">Signed in as {fullName ?? ""}</p>
            </div>
          </div>
          <nav className="flex items-center gap-1" aria-label="Console">
            {tab("orgs", "Organisations")}
            {tab("agents", "Agents")}
            {tab("support", "Support", openCount)}
          </nav>
          <div className="flex items-center gap-2">
            <ThemeToggle />
            <button
              type="button"
              className="rounded-lg px-3 py-1.5 text-sm text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
              onClick={() => navigate("/schedule")}
            >
              ← Back to app
            </button>
            <button
              type="button"
              className="inline-flex items-center gap-1 rounded-lg px-3 py-1.5 text-sm text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
              onClick={() => {
                adminSessionStore.getState().logout();
                navigate("/admin/login", { replace: true });
              }}
            >
              <LogOut className="h-4 w-4" aria-hidden="true" />
              Sign out
            </button>
          </div>
        </div>
      </header>
      <main className="mx-auto max-w-6xl px-6 py-6">
        {view === "orgs" && <OrganisationsView />}
        {view === "agents" && <AgentsView />}
        {view === "support" && <SupportView onOpenCount={onOpenCount} />}
      </main>
    </div>
  );
}
