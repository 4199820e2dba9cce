// The shift events the service acts on, in the order the settings show them: the
// automations matrix names them as rows, the webhooks as short labels.
export type ShiftEvent = "cancelled" | "updated" | "published" | "staff_assigned" | "staff_unassigned";

export const SHIFT_EVENTS: readonly { key: ShiftEvent; row: string; label: string }[] = [
  { key: "cancelled", row: "Shift cancelled", label: "Cancelled" },
  { key: "updated", row: "Shift updated", label: "Updated" },
  { key: "published", row: "Shift published", label: "Published" },
  { key: "staff_assigned", row: "Staff assigned", label: "Staff assigned" },
  { key: "staff_unassigned", row: "Staff unassigned", label: "Staff unassigned" },
];

/** The short label of an event key; a key the program does not know shows as itself. */
export function eventLabel(key: string): string {
  return SHIFT_EVENTS.find((event) => event.key === key)?.label ?? key;
}
