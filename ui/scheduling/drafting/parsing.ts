// The host's parsing commands as the screens use them. Nothing typed goes to the service: the
// text and the names of staff, locations and service types go to the host, which parses on the
// computer itself.
import { useEffect, useState } from "react";
import { isDesktopHost } from "../../core/hostBridge";
import { invokeCommand } from "../../core/native";
import { listLocations, listServiceTypes, listStaff } from "../../core/reference";
import { toScheduleDraft, toShiftDraft, type ShiftDraft } from "./drafts";

export interface NamedId {
  id: string;
  name: string;
}

export interface AiContext {
  staff: NamedId[];
  locations: NamedId[];
  services: NamedId[];
}

/** Whether drafting can be offered; outside the host the answer is false without asking. */
export async function draftingAvailable(): Promise<boolean> {
  if (!isDesktopHost) return false;
  try {
    return (await invokeCommand<unknown>("ai_available")) === true;
  } catch {
    return false;
  }
}

/** The names the parser may resolve, fetched together each time (they change between calls). */
export async function buildParseContext(): Promise<AiContext> {
  const [staff, locations, services] = await Promise.all([listStaff(), listLocations(), listServiceTypes()]);
  return {
    staff: staff.map((s) => ({ id: s.id, name: s.full_name })),
    locations: locations.map((l) => ({ id: l.id, name: l.name })),
    services: services.map((t) => ({ id: t.id, name: t.name })),
  };
}

export async function parseShiftRequest(text: string): Promise<ShiftDraft> {
  const context = await buildParseContext();
  return toShiftDraft(await invokeCommand("parse_shift_request", { text, context }));
}

export async function parseScheduleRequest(text: string): Promise<ShiftDraft[]> {
  const context = await buildParseContext();
  return toScheduleDraft(await invokeCommand("parse_schedule_request", { text, context }));
}

/** Asked once when the screen or dialog opens; any failure counts as unavailable. */
export function useDraftingAvailable(): boolean {
  const [available, setAvailable] = useState(false);
  useEffect(() => {
    let live = true;
    void draftingAvailable().then((yes) => live && setAvailable(yes));
    return () => {
      live = false;
    };
  }, []);
  return available;
}
