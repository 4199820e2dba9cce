import { describe, expect, it } from "vitest";
import { cardState, PREVIEW_LINE, STOPPED_LINE } from "./roster";
import type { CatalogEntry, HiredAgent } from "./types";

const entry = (extra: Partial<CatalogEntry> = {}): CatalogEntry => ({
  code: "shift_filler",
  name: "Shift Filler",
  tagline: null,
  description: "Fills empty shifts.",
  icon: "CalendarCheck",
  active: true,
  beta: false,
  ...extra,
});

const agent = (extra: Partial<HiredAgent> = {}): HiredAgent => ({
  id: "a1",
  agent_type_code: "shift_filler",
  status: "active",
  enabled: true,
  dry_run: false,
  ...extra,
});

describe("a catalogue card", () => {
  const cases: [string, Partial<CatalogEntry>, HiredAgent[], string | null, string[], string][] = [
    ["not hired, not beta: no badge", {}, [], null, [], "Hire"],
    ["not hired, beta", { beta: true }, [], "Beta", [], "Hire"],
    ["hired and working", { beta: true }, [agent()], "Working", [], "Manage a1"],
    [
      "hired, stopped and in preview",
      {},
      [agent({ enabled: false, dry_run: true })],
      "Paused",
      [PREVIEW_LINE, STOPPED_LINE],
      "Manage a1",
    ],
    [
      "an announced type stays coming soon even when hired",
      { active: false },
      [agent()],
      "Coming soon",
      [],
      "Not yet available",
    ],
    ["announced and beta", { active: false, beta: true }, [], "Coming soon", [], "Not yet available"],
    [
      "only a canceled agent: hire again, beta shows",
      { beta: true },
      [agent({ status: "canceled" })],
      "Beta",
      [],
      "Hire again",
    ],
    [
      "a canceled agent before a live one: the live one",
      {},
      [agent({ id: "old", status: "canceled" }), agent({ id: "new" })],
      "Working",
      [],
      "Manage new",
    ],
    [
      "two live agents: the last one",
      {},
      [agent({ id: "first" }), agent({ id: "last", enabled: false })],
      "Paused",
      [STOPPED_LINE],
      "Manage last",
    ],
    [
      "another type's agent does not count",
      {},
      [agent({ agent_type_code: "request_desk" })],
      null,
      [],
      "Hire",
    ],
  ];
  it.each(cases)("%s", (_label, extra, agents, badge, lines, footer) => {
    const state = cardState(entry(extra), agents);
    expect(state.badge?.label ?? null).toBe(badge);
    expect(state.lines).toEqual(lines);
    const shown =
      state.footer.kind === "manage"
        ? `Manage ${state.footer.agentId}`
        : state.footer.kind === "hire"
          ? state.footer.label
          : state.footer.text;
    expect(shown).toBe(footer);
    expect(state.dimmed).toBe(extra.active === false);
  });
});
