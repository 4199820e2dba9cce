import {
  BarChart3,
  Bot,
  CalendarDays,
  ClipboardCheck,
  Contact,
  LayoutDashboard,
  Repeat,
  ScrollText,
  Settings,
  UserCheck,
  Users,
  type LucideIcon,
} from "lucide-react";
import type { RoleAccess } from "../stores/roleAccess";

export interface SidebarItem {
  path: string;
  label: string;
  icon: LucideIcon;
}

interface SidebarGate {
  access: Pick<RoleAccess, "can" | "role">;
  clientsEnabled: boolean;
}

type Gate = (gate: SidebarGate) => boolean;

const always: Gate = () => true;
const ownerOrManager: Gate = ({ access }) => access.role === "owner" || access.role === "manager";

const ITEMS: Array<SidebarItem & { shown: Gate }> = [
  { path: "/dashboard", label: "Dashboard", icon: LayoutDashboard, shown: always },
  { path: "/schedule", label: "Schedule", icon: CalendarDays, shown: always },
  { path: "/staff", label: "Staff", icon: Users, shown: always },
  { path: "/clients", label: "Clients", icon: Contact, shown: ({ clientsEnabled }) => clientsEnabled },
  { path: "/whos-in", label: "Who's In", icon: UserCheck, shown: always },
  {
    path: "/attendance",
    label: "Attendance",
    icon: ClipboardCheck,
    shown: ({ access }) => access.can("reports.view"),
  },
  {
    path: "/swap-requests",
    label: "Requests",
    icon: Repeat,
    shown: ({ access }) => access.can("requests.view"),
  },
  { path: "/reports", label: "Reports", icon: BarChart3, shown: always },
  { path: "/agents", label: "Agents", icon: Bot, shown: ({ access }) => access.can("agents.manage") },
  { path: "/audit-log", label: "Audit Log", icon: ScrollText, shown: ownerOrManager },
  { path: "/settings", label: "Settings", icon: Settings, shown: ownerOrManager },
];

/** The sidebar's items, in order, whose conditions hold for this user. */
export function visibleSidebarItems(gate: SidebarGate): SidebarItem[] {
  return ITEMS.filter((item) => item.shown(gate)).map(({ path, label, icon }) => ({ path, label, icon }));
}
