import { Monitor, Moon, Sun } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { featureFlags } from "../core/reference";
import { themeStore, type ThemeMode } from "../core/stores/themeStore";
import { LocationsSection } from "./LocationsSection";
import { CheckboxRow, ErrorLine, Section } from "./parts";
import { ServiceTypesSection } from "./ServiceTypesSection";
import { SkillsSection } from "./SkillsSection";
import type { GeneralData } from "./useGeneralData";

const MODES: { mode: ThemeMode; label: string; icon: typeof Sun }[] = [
  { mode: "light", label: "Light", icon: Sun },
  { mode: "dark", label: "Dark", icon: Moon },
  { mode: "system", label: "System", icon: Monitor },
];

function AppearanceSection() {
  const mode = themeStore((state) => state.mode);
  const setMode = themeStore((state) => state.setMode);
  return (
    <Section
      title="Appearance"
      help="The theme applies to this device only. System follows your operating system setting."
    >
      <div className="flex flex-wrap gap-2" role="group" aria-label="Theme">
        {MODES.map(({ mode: value, label, icon: Icon }) => (
          <button
            key={value}
            type="button"
            aria-pressed={mode === value}
            onClick={() => setMode(value)}
            className={`inline-flex items-center gap-2 rounded-lg border px-4 py-2 text-sm font-medium focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
              mode === value
                ? "border-indigo-600 bg-indigo-50 text-indigo-700 dark:border-indigo-400 dark:bg-indigo-500/15 dark:text-indigo-200"
                : "border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700"
            }`}
          >
            <Icon className="h-4 w-4" aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>
    </Section>
  );
}

function FeaturesSection() {
  const clientsEnabled = featureFlags((state) => state.clientsEnabled);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    void featureFlags.getState().fetch();
  }, []);
  const change = async (value: boolean) => {
    setBusy(true);
    setError(null);
    try {
      await featureFlags.getState().setClientsEnabled(value);
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Section title="Features" help="Tailor Rotaly to how your business works.">
      <CheckboxRow
        label="Client tracking"
        help="For businesses that schedule shifts against a specific client (home care, field service). Restaurants and other walk-in businesses can turn this off to hide the Clients page, the client field on shifts, and client reports. No data is deleted — switching back on restores everything."
        checked={clientsEnabled}
        disabled={busy}
        onChange={(value) => void change(value)}
      />
      {error && <ErrorLine>{error}</ErrorLine>}
    </Section>
  );
}

export function GeneralTab({
  orgId,
  data,
  reload,
  onLocationSaved,
  onSkillAdded,
  onOrgZoneShown,
}: {
  orgId: string;
  data: GeneralData;
  reload: () => Promise<void>;
  onLocationSaved: (location: GeneralData["locations"][number]) => void;
  onSkillAdded: (skill: GeneralData["skills"][number]) => void;
  onOrgZoneShown: (zone: string) => void;
}) {
  return (
    <div className="space-y-6">
      <AppearanceSection />
      <FeaturesSection />
      <ServiceTypesSection orgId={orgId} types={data.types} skills={data.skills} reload={reload} />
      <LocationsSection
        orgId={orgId}
        locations={data.locations}
        orgZone={data.orgZone}
        reload={reload}
        onLocationSaved={onLocationSaved}
        onOrgZoneShown={onOrgZoneShown}
      />
      <SkillsSection skills={data.skills} reload={reload} onSkillAdded={onSkillAdded} />
    </div>
  );
}
