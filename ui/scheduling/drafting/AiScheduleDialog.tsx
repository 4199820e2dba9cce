// "AI Schedule": one plain-words description turned by the host into several shifts and series,
// shown as cards for review and created one at a time.
import { CalendarDays, Clock, MapPin, Repeat, Tag, UserRound } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { Modal } from "../../core/dialogs/Modal";
import { listLocations, listServiceTypes, type Location, type ServiceType } from "../../core/reference";
import { sessionStore } from "../../core/stores/sessionStore";
import { loadOrgTimeZones, zoneForLocation, zonedEndToInstant, zonedLocalToInstant } from "../../core/time";
import { assignStaff, createSeries, createShift } from "../api";
import { inputClass, primaryButton, secondaryButton } from "../editor/formParts";
import { pendingCount, runCreation, type DraftOutcome } from "./creationRun";
import { isCompleteDraft, present, ruleSummary, type ShiftDraft } from "./drafts";
import { parseScheduleRequest } from "./parsing";

export interface AiScheduleDialogProps {
  onCreated: () => void;
  onCancel: () => void;
  onSeriesQueued: (jobId: string) => void;
  /** The parser; the host's command unless a test gives another. */
  parse?: (text: string) => Promise<ShiftDraft[]>;
}

const EXAMPLE = "e.g. Ana Mon–Fri 9–5 at Riverside from next week, and Ben Saturdays 10–4 at Riverside";

export function AiScheduleDialog({
  onCreated,
  onCancel,
  onSeriesQueued,
  parse = parseScheduleRequest,
}: AiScheduleDialogProps) {
  const [text, setText] = useState("");
  const [drafts, setDrafts] = useState<ShiftDraft[] | null>(null);
  const [outcomes, setOutcomes] = useState<ReadonlyMap<number, DraftOutcome>>(new Map());
  const [failed, setFailed] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [serviceTypes, setServiceTypes] = useState<ServiceType[]>([]);
  const [locations, setLocations] = useState<Location[]>([]);
  const [zonesReady, setZonesReady] = useState(false);

  useEffect(() => {
    const log = (what: string) => (e: unknown) => console.error(`Failed to load ${what}`, e);
    listServiceTypes().then(setServiceTypes, log("service types"));
    listLocations().then(setLocations, log("locations"));
    loadOrgTimeZones()
      .catch(log("time zones"))
      .finally(() => setZonesReady(true));
  }, []);

  const generate = async () => {
    const request = text.trim();
    if (!request || busy) return;
    setError(null);
    setBusy(true);
    try {
      const answer = await parse(request);
      setDrafts(answer);
      setOutcomes(new Map());
      setFailed(null);
    } catch (e) {
      setError(errorText(e, "Could not read that description"));
    } finally {
      setBusy(false);
    }
  };

  const create = async () => {
    if (!drafts || busy) return;
    setError(null);
    setFailed(null);
    setBusy(true);
    try {
      const result = await runCreation(drafts, outcomes, {
        orgId: sessionStore.getState().orgId ?? "",
        createShift,
        createSeries,
        assignStaff: (shiftId, staffId) => assignStaff(shiftId, staffId),
        zoneForLocation,
        zonedLocalToInstant,
        zonedEndToInstant,
        onSeriesQueued,
        errorText: (e) => errorText(e, "Failed to create shift"),
      });
      setOutcomes(result.outcomes);
      if (result.failure) {
        setFailed(result.failure.index);
        setError(result.failure.message);
      } else {
        onCreated();
      }
    } finally {
      setBusy(false);
    }
  };

  const n = drafts ? pendingCount(drafts, outcomes) : 0;

  return (
    <Modal
      title="AI Schedule"
      badge={
        <span className="rounded-full bg-violet-100 px-2 py-0.5 text-xs font-semibold text-violet-800 dark:bg-violet-900/60 dark:text-violet-100">
          Beta
        </span>
      }
      onClose={onCancel}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onCancel}>
            Cancel
          </button>
          {drafts && (
            <button
              type="button"
              className={primaryButton}
              disabled={busy || n === 0 || !zonesReady}
              onClick={() => void create()}
            >
              {busy ? "Creating…" : `Create ${n} ${n === 1 ? "shift" : "shifts"}`}
            </button>
          )}
        </>
      }
    >
      <div className="space-y-4">
        <p className="text-sm text-gray-700 dark:text-gray-300">
          Describe the schedule in plain language. It's drafted on this computer — nothing leaves the device.{" "}
          <strong>Beta:</strong> always review every shift before creating.
        </p>
        <div className="space-y-2">
          <textarea
            rows={2}
            aria-label="Schedule description"
            placeholder={EXAMPLE}
            value={text}
            onChange={(e) => setText(e.target.value)}
            className={inputClass}
          />
          <div className="flex justify-end">
            <button
              type="button"
              className={primaryButton}
              disabled={busy || text.trim() === ""}
              onClick={() => void generate()}
            >
              {busy && !drafts ? "…" : "Generate"}
            </button>
          </div>
        </div>
        {error && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        {drafts &&
          (drafts.length === 0 ? (
            <p className="text-sm text-gray-600 dark:text-gray-400">
              No shifts could be parsed from that request.
            </p>
          ) : (
            <ul className="space-y-2" aria-label="Drafted shifts">
              {drafts.map((draft, i) => (
                <DraftCard
                  key={i}
                  draft={draft}
                  outcome={outcomes.get(i)}
                  failed={failed === i}
                  locations={locations}
                  serviceTypes={serviceTypes}
                />
              ))}
            </ul>
          ))}
      </div>
    </Modal>
  );
}

interface DraftCardProps {
  draft: ShiftDraft;
  outcome: DraftOutcome | undefined;
  failed: boolean;
  locations: readonly Location[];
  serviceTypes: readonly ServiceType[];
}

function DraftCard({ draft, outcome, failed, locations, serviceTypes }: DraftCardProps) {
  const complete = isCompleteDraft(draft);
  const location = locations.find((l) => l.id === draft.locationId);
  const serviceType = serviceTypes.find((t) => t.id === draft.serviceTypeId);
  const line = "flex items-center gap-1.5";
  const icon = "h-3.5 w-3.5 shrink-0 opacity-70";
  const tone = failed
    ? "border-red-300 bg-red-50 dark:border-red-800 dark:bg-red-950/30"
    : !complete
      ? "border-amber-300 bg-amber-50 dark:border-amber-700 dark:bg-amber-950/30"
      : "border-gray-200 bg-white dark:border-gray-700 dark:bg-gray-900/40";
  return (
    <li className={"space-y-1 rounded-lg border p-3 text-sm text-gray-800 dark:text-gray-200 " + tone}>
      {present(draft.rrule) ? (
        <div className={line + " font-medium"}>
          <Repeat aria-hidden className={icon} />
          <span>
            {ruleSummary(draft.rrule)}
            {present(draft.date) && <span className="font-normal"> · from {draft.date}</span>}
          </span>
        </div>
      ) : (
        <div className={line + " font-medium"}>
          <CalendarDays aria-hidden className={icon} />
          {present(draft.date) ? draft.date : "— no date —"}
        </div>
      )}
      <div className={line}>
        <Clock aria-hidden className={icon} />
        {present(draft.startTime) && present(draft.endTime)
          ? draft.startTime + "–" + draft.endTime
          : "— no time —"}
      </div>
      {(location || serviceType) && (
        <div className={line + " flex-wrap"}>
          {location && (
            <span className={line}>
              <MapPin aria-hidden className={icon} />
              {location.name}
            </span>
          )}
          {serviceType && (
            <span className={line}>
              <Tag aria-hidden className={icon} />
              {serviceType.name}
            </span>
          )}
        </div>
      )}
      {present(draft.staffName) && (
        <div className={line}>
          <UserRound aria-hidden className={icon} />
          {draft.staffName}
        </div>
      )}
      {present(draft.notes) && <div className="text-gray-600 dark:text-gray-400">{draft.notes}</div>}
      {!complete && (
        <p className="text-xs font-medium text-amber-800 dark:text-amber-200">
          Missing date/time — this one will be skipped.
        </p>
      )}
      {present(draft.rrule) && present(draft.staffId) && (
        <p className="text-xs text-gray-600 dark:text-gray-400">
          {"Recurring — assign " +
            (present(draft.staffName) ? draft.staffName : "staff") +
            " from each shift afterward."}
        </p>
      )}
      {outcome &&
        (outcome.kind === "shift" && outcome.assignError ? (
          <p className="text-xs font-medium text-amber-800 dark:text-amber-200">
            {`Created — assigning ${present(draft.staffName) ? draft.staffName : "staff"} failed: ${outcome.assignError}`}
          </p>
        ) : (
          <p className="text-xs font-medium text-green-700 dark:text-green-300">Created</p>
        ))}
      {failed && !outcome && (
        <p className="text-xs font-medium text-red-700 dark:text-red-300">Not created</p>
      )}
    </li>
  );
}
