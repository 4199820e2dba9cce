// The automations matrix: shift events down, the catalogue's actions across.
import { SHIFT_EVENTS } from "../shiftEvents";
import type { AutomationRule, CatalogAction } from "./types";

/** The rows: the five events in their order, without those no action supports. */
export function matrixRows(catalog: readonly CatalogAction[]): { key: string; row: string }[] {
  return SHIFT_EVENTS.filter((event) =>
    catalog.some((action) => action.supported_events.includes(event.key)),
  );
}

/** A cell: "unsupported" where the action cannot fire on the event, else whether its rule is on. */
export function cellState(
  rules: readonly AutomationRule[],
  action: CatalogAction,
  event: string,
): "unsupported" | boolean {
  if (!action.supported_events.includes(event)) return "unsupported";
  return rules.find((rule) => rule.event === event && rule.action === action.key)?.enabled ?? false;
}

/** The rules with one pair set: the matching rule changes, or a new rule is added at the end. */
export function withRule(rules: readonly AutomationRule[], change: AutomationRule): AutomationRule[] {
  const matches = (rule: AutomationRule) => rule.event === change.event && rule.action === change.action;
  if (!rules.some(matches)) return [...rules, change];
  return rules.map((rule) => (matches(rule) ? { ...rule, enabled: change.enabled } : rule));
}
