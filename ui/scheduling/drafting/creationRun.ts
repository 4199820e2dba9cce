// Creating reviewed drafts one at a time, in list order. A run remembers what it made, so a
// second run after a failure goes on from the failing draft instead of making earlier ones twice.
import type { CreateShiftRequest, SeriesCreated, SeriesRequest, Shift } from "../types";
import { draftLabel, isCompleteDraft, present, type ShiftDraft } from "./drafts";

/** What the run did with one draft, by its index in the list. */
export type DraftOutcome =
  { kind: "series"; jobId: string } | { kind: "shift"; shiftId: string; assignError: string | null };

export interface CreationDeps {
  orgId: string;
  createShift: (input: CreateShiftRequest) => Promise<Shift>;
  createSeries: (input: SeriesRequest) => Promise<SeriesCreated>;
  assignStaff: (shiftId: string, staffId: string) => Promise<unknown>;
  zoneForLocation: (locationId: string | null) => string;
  zonedLocalToInstant: (date: string, time: string, zone: string) => string;
  zonedEndToInstant: (date: string, start: string, end: string, zone: string) => string;
  onSeriesQueued: (jobId: string) => void;
  errorText: (error: unknown) => string;
}

export interface CreationResult {
  outcomes: ReadonlyMap<number, DraftOutcome>;
  /** The draft the run stopped at, with the text to show; null when every draft is done. */
  failure: { index: number; message: string } | null;
}

/** Drafts a run would still create: complete and not made by an earlier run. */
export function pendingCount(
  drafts: readonly ShiftDraft[],
  outcomes: ReadonlyMap<number, DraftOutcome>,
): number {
  return drafts.filter((d, i) => isCompleteDraft(d) && !outcomes.has(i)).length;
}

function commonFields(draft: ShiftDraft, orgId: string) {
  const common: { org_id: string; service_type_id?: string; location_id?: string; notes?: string } = {
    org_id: orgId,
  };
  if (present(draft.serviceTypeId)) common.service_type_id = draft.serviceTypeId;
  if (present(draft.locationId)) common.location_id = draft.locationId;
  if (present(draft.notes)) common.notes = draft.notes;
  return common;
}

/**
 * Runs the drafts not yet created, waiting for each call before the next. Series are created as
 * drafts without people (their job id goes to the tracker) and start on the draft's date when it
 * has one; single shifts are created in their location's zone (an end before the start lies on the
 * next day) and then assigned. A failure stops the run; a shift whose assignment failed still
 * counts as made.
 */
export async function runCreation(
  drafts: readonly ShiftDraft[],
  earlier: ReadonlyMap<number, DraftOutcome>,
  deps: CreationDeps,
): Promise<CreationResult> {
  const outcomes = new Map(earlier);
  const fail = (index: number, error: unknown) => ({
    outcomes,
    failure: { index, message: `${draftLabel(drafts[index])}: ${deps.errorText(error)}` },
  });
  for (const [index, draft] of drafts.entries()) {
    if (outcomes.has(index) || !isCompleteDraft(draft)) continue;
    const start = draft.startTime!;
    const end = draft.endTime!;
    if (present(draft.rrule)) {
      let queued: SeriesCreated;
      try {
        queued = await deps.createSeries({
          ...commonFields(draft, deps.orgId),
          rrule: draft.rrule,
          start_time: start + ":00",
          end_time: end + ":00",
          min_staff: 1,
          ...(present(draft.date) ? { start_date: draft.date } : {}),
        });
      } catch (error) {
        return fail(index, error);
      }
      outcomes.set(index, { kind: "series", jobId: queued.job_id });
      deps.onSeriesQueued(queued.job_id);
      continue;
    }
    const date = draft.date!;
    let created: Shift;
    try {
      const zone = deps.zoneForLocation(present(draft.locationId) ? draft.locationId : null);
      created = await deps.createShift({
        ...commonFields(draft, deps.orgId),
        start_at: deps.zonedLocalToInstant(date, start, zone),
        end_at: deps.zonedEndToInstant(date, start, end, zone),
      });
    } catch (error) {
      return fail(index, error);
    }
    outcomes.set(index, { kind: "shift", shiftId: created.id, assignError: null });
    if (present(draft.staffId)) {
      try {
        await deps.assignStaff(created.id, draft.staffId);
      } catch (error) {
        outcomes.set(index, { kind: "shift", shiftId: created.id, assignError: deps.errorText(error) });
        return fail(index, error);
      }
    }
  }
  return { outcomes, failure: null };
}
