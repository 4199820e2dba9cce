export type SettingsTabId =
  | "general"
  | "team"
  | "payrates"
  | "billingrates"
  | "permissions"
  | "scheduling"
  | "mobile"
  | "notifications"
  | "automations"
  | "integrations"
  | "docs";

export const SETTINGS_TABS: readonly { id: SettingsTabId; label: string }[] = [
  { id: "general", label: "General" },
  { id: "team", label: "Team" },
  { id: "payrates", label: "Pay rates" },
  { id: "billingrates", label: "Billing rates" },
  { id: "permissions", label: "Permissions" },
  { id: "scheduling", label: "Scheduling" },
  { id: "mobile", label: "Mobile" },
  { id: "notifications", label: "Notifications" },
  { id: "automations", label: "Automations" },
  { id: "integrations", label: "Integrations" },
  { id: "docs", label: "Docs" },
];

export function isSettingsTab(value: string | null | undefined): value is SettingsTabId {
  return SETTINGS_TABS.some((tab) => tab.id === value);
}

/**
 * The tab to show for a `?tab=` value: a known tab wins; an absent or unknown
 * value keeps `current` (General when the screen opens).
 */
export function tabFromQuery(value: string | null, current: SettingsTabId = "general"): SettingsTabId {
  return isSettingsTab(value) ? value : current;
}
