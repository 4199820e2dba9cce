import { useMemo } from "react";
import { inputClass } from "./parts";
import { platformTimeZones, zoneLabel } from "./zones";

export interface TimeZonePickerProps {
  value: string | null;
  onChange: (zone: string | null) => void;
  /** Offers a first entry standing for null (inherit). */
  allowInherit?: boolean;
  inheritLabel?: string;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
}

/** A select of IANA zones, shown with spaces for underscores. */
export function TimeZonePicker({
  value,
  onChange,
  allowInherit = false,
  inheritLabel = "Inherit org default",
  disabled,
  id,
  "aria-label": ariaLabel,
}: TimeZonePickerProps) {
  const zones = platformTimeZones();
  // A stored zone the platform does not list still shows as chosen.
  const options = useMemo(
    () => (value && !zones.includes(value) ? [value, ...zones] : zones),
    [value, zones],
  );
  return (
    <select
      id={id}
      aria-label={ariaLabel}
      className={`${inputClass} max-w-xs`}
      value={value ?? ""}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value === "" ? null : event.target.value)}
    >
      {allowInherit && <option value="">{inheritLabel}</option>}
      {options.map((zone) => (
        <option key={zone} value={zone}>
          {zoneLabel(zone)}
        </option>
      ))}
    </select>
  );
}
