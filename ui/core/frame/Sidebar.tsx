import { LogOut } from "lucide-react";
import { NavLink } from "react-router";
import { featureFlags } from "../reference";
import { useRoleAccess } from "../stores/roleAccess";
import { sessionStore } from "../stores/sessionStore";
import { signOut } from "../stores/signOut";
import { visibleSidebarItems } from "./sidebarItems";

export function Sidebar() {
  const access = useRoleAccess();
  const clientsEnabled = featureFlags((state) => state.clientsEnabled);
  const fullName = sessionStore((state) => state.fullName);
  const items = visibleSidebarItems({ access, clientsEnabled });
  const signOutLabel = `Sign out (${fullName ?? ""})`;
  return (
    <nav
      aria-label="Main"
      className="flex w-[68px] shrink-0 flex-col items-center border-r border-gray-200 bg-gray-50 py-2 dark:border-gray-800 dark:bg-gray-900"
    >
      <ul className="flex w-full flex-1 flex-col items-center gap-1 overflow-y-auto px-1.5">
        {items.map(({ path, label, icon: Icon }) => (
          <li key={path} className="w-full">
            <NavLink
              to={path}
              className={({ isActive }) =>
                `flex w-full flex-col items-center gap-1 rounded-lg px-1 py-2 text-[10px] leading-tight font-medium transition ${
                  isActive
                    ? "bg-indigo-100 text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-300"
                    : "text-gray-500 hover:bg-gray-200/70 hover:text-gray-900 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-white"
                }`
              }
            >
              <Icon className="h-5 w-5" aria-hidden="true" />
              <span className="text-center">{label}</span>
            </NavLink>
          </li>
        ))}
      </ul>
      <button
        type="button"
        title={signOutLabel}
        aria-label={signOutLabel}
        onClick={() => void signOut()}
        className="mt-2 flex h-10 w-10 items-center justify-center rounded-lg text-gray-500 transition hover:bg-red-50 hover:text-red-600 dark:text-gray-400 dark:hover:bg-red-950/40 dark:hover:text-red-400"
      >
        <LogOut className="h-5 w-5" />
      </button>
    </nav>
  );
}
