// The organisation's settings: a strip of tabs over general set-up, the team,
// rates, the role matrix, the policies the service applies, staff alerts,
// automations, integrations and the built-in docs.
import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";
import { sessionStore } from "../core/stores/sessionStore";
import { AutomationsTab } from "./automations/AutomationsTab";
import { BillingRatesTab } from "./BillingRatesTab";
import { DocsTab } from "./docs/DocsTab";
import { GeneralTab } from "./GeneralTab";
import { IntegrationsTab } from "./integrations/IntegrationsTab";
import { MobileTab } from "./MobileTab";
import { NotificationsTab } from "./notifications/NotificationsTab";
import { PayRatesTab } from "./PayRatesTab";
import { PermissionsTab } from "./PermissionsTab";
import { SchedulingTab } from "./SchedulingTab";
import { sortSkills } from "./serviceTypes";
import { SETTINGS_TABS, tabFromQuery, type SettingsTabId } from "./tabs";
import { TeamTab } from "./TeamTab";
import { useGeneralData } from "./useGeneralData";

export default function SettingsPage() {
  const [params] = useSearchParams();
  const query = params.get("tab");
  const [tab, setTab] = useState<SettingsTabId>(() => tabFromQuery(query));
  const orgId = sessionStore((state) => state.orgId);
  const { data, setData, reload } = useGeneralData(orgId);

  // A new ?tab= naming a tab switches to it; an absent or unknown one keeps the shown tab.
  useEffect(() => {
    setTab((current) => tabFromQuery(query, current));
  }, [query]);

  return (
    <div className="mx-auto max-w-6xl p-6">
      <h1 className="text-2xl font-semibold text-gray-900 dark:text-white">Settings</h1>
      <div
        role="tablist"
        aria-label="Settings"
        className="mt-4 mb-6 flex gap-1 overflow-x-auto border-b border-gray-200 dark:border-gray-700"
      >
        {SETTINGS_TABS.map((entry) => (
          <button
            key={entry.id}
            type="button"
            role="tab"
            id={`settings-tab-${entry.id}`}
            aria-selected={tab === entry.id}
            aria-controls="settings-panel"
            onClick={() => setTab(entry.id)}
            className={`-mb-px shrink-0 border-b-2 px-3 py-2 text-sm font-medium whitespace-nowrap focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
              tab === entry.id
                ? "border-indigo-600 text-indigo-700 dark:border-indigo-400 dark:text-indigo-300"
                : "border-transparent text-gray-600 hover:text-gray-900 dark:text-gray-400 dark:hover:text-gray-100"
            }`}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" id="settings-panel" aria-labelledby={`settings-tab-${tab}`}>
        {orgId === null ? null : tab === "general" ? (
          <GeneralTab
            orgId={orgId}
            data={data}
            reload={reload}
            onLocationSaved={(stored) =>
              setData((held) => ({
                ...held,
                locations: held.locations.map((location) => (location.id === stored.id ? stored : location)),
              }))
            }
            onSkillAdded={(skill) =>
              setData((held) => ({ ...held, skills: sortSkills([...held.skills, skill]) }))
            }
            onOrgZoneShown={(zone) => setData((held) => ({ ...held, orgZone: zone }))}
          />
        ) : tab === "team" ? (
          <TeamTab orgId={orgId} />
        ) : tab === "payrates" ? (
          <PayRatesTab skills={data.skills} />
        ) : tab === "billingrates" ? (
          <BillingRatesTab orgId={orgId} />
        ) : tab === "permissions" ? (
          <PermissionsTab orgId={orgId} />
        ) : tab === "scheduling" ? (
          <SchedulingTab />
        ) : tab === "mobile" ? (
          <MobileTab />
        ) : tab === "notifications" ? (
          <NotificationsTab />
        ) : tab === "automations" ? (
          <AutomationsTab orgId={orgId} />
        ) : tab === "integrations" ? (
          <IntegrationsTab />
        ) : (
          <DocsTab />
        )}
      </div>
    </div>
  );
}
