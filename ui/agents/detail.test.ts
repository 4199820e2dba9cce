import { describe, expect, it } from "vitest";
import {
  actionUndo,
  activityLabel,
  allowedLabel,
  canUndoRun,
  horizonChoices,
  intervalChoices,
  makesChanges,
  runTimesLine,
  stepText,
  toggledTools,
  tokensLine,
} from "./detail";
import type { AgentAction, Run } from "./types";

const STANDARD = [
  "Every 15 minutes",
  "Every 30 minutes",
  "Every hour",
  "Every 4 hours",
  "Twice a day",
  "Once a day",
];

describe("the interval choices", () => {
  it.each([
    ["a standard interval adds nothing", 60, STANDARD],
    ["a stored 45 is added after the six", 45, [...STANDARD, "Every 45 minutes"]],
    ["so is a week", 10080, [...STANDARD, "Every 10080 minutes"]],
  ])("%s", (_label, stored, labels) => {
    const choices = intervalChoices(stored);
    expect(choices.map((c) => c.label)).toEqual(labels);
    expect(choices.some((c) => c.value === stored)).toBe(true);
  });

  it("keeps a stored horizon outside the five choices selectable", () => {
    expect(horizonChoices(14).map((c) => c.label)).toEqual([
      "7 days",
      "14 days",
      "21 days",
      "28 days",
      "60 days",
    ]);
    expect(horizonChoices(90).map((c) => c.value)).toEqual([7, 14, 21, 28, 60, 90]);
  });
});

describe("the tools", () => {
  it.each([
    [
      "a reading tool",
      "list_staff",
      "See your staff list and their skills",
      "Looked at the staff list",
      false,
    ],
    ["a writing tool", "assign_staff", "Assign staff to shifts", "Assigned someone to a shift", true],
    [
      "a tool without an activity label shows its key",
      "approve_swap",
      "Approve shift swaps",
      "approve_swap",
      true,
    ],
    ["an unknown key shows itself everywhere", "send_invoice", "send_invoice", "send_invoice", false],
    [
      "a key that names an object property is still unknown",
      "constructor",
      "constructor",
      "constructor",
      false,
    ],
  ])("%s", (_label, key, allowed, activity, writes) => {
    expect(allowedLabel(key)).toBe(allowed);
    expect(activityLabel(key)).toBe(activity);
    expect(makesChanges(key)).toBe(writes);
  });

  it.each([
    ["ticking adds at the end", ["a", "b"], "c", true, ["a", "b", "c"]],
    ["unticking removes only that key", ["a", "b", "c"], "b", false, ["a", "c"]],
    ["ticking a ticked key moves it, never doubles it", ["a", "b"], "a", true, ["b", "a"]],
  ])("%s", (_label, allowed, key, ticked, expected) => {
    expect(toggledTools(allowed, key, ticked)).toEqual(expected);
  });
});

const action = (extra: Partial<AgentAction>): AgentAction => ({
  id: "x1",
  tool: "assign_staff",
  outcome: "ok",
  error: null,
  undo: { kind: "assignment" },
  reverted_at: null,
  ...extra,
});

describe("when an action offers Undo", () => {
  it.each([
    ["made and reversible", {}, "undo"],
    ["made but not reversible", { undo: undefined }, null],
    ["undo present but false", { undo: false }, null],
    ["a preview, even with undo", { outcome: "skipped" as const }, null],
    ["refused", { outcome: "denied" as const }, null],
    ["cut off by the limit", { outcome: "capped" as const }, null],
    ["failed", { outcome: "error" as const, error: "Shift is locked" }, null],
    ["already undone", { reverted_at: "2026-12-15T10:00:00Z" }, "undone"],
  ])("%s", (_label, extra, expected) => {
    expect(actionUndo(action(extra))).toBe(expected);
  });
});

const run = (extra: Partial<Run> = {}): Run => ({
  id: "r1",
  started_at: "2026-12-15T10:00:00Z",
  status: "completed",
  dry_run: false,
  trigger: "scheduled",
  summary: null,
  iterations: 3,
  prompt_tokens: 1200,
  completion_tokens: 34,
  cost_cents: 0,
  ...extra,
});

describe("when a run offers Undo run", () => {
  const undoable = action({});
  const undone = action({ id: "x2", reverted_at: "2026-12-15T11:00:00Z" });
  const looked = action({ id: "x3", tool: "list_staff", undo: undefined });
  it.each([
    ["a finished run with one action left to undo", run(), [looked, undone, undoable], true],
    ["every action undone already", run(), [looked, undone], false],
    ["still running", run({ status: "running" }), [undoable], false],
    ["stopped early with changes made", run({ status: "aborted" }), [undoable], true],
    ["a preview changed nothing", run({ dry_run: true }), [action({ outcome: "skipped" })], false],
    ["no actions", run(), [], false],
  ])("%s", (_label, shownRun, actions, expected) => {
    expect(canUndoRun(shownRun, actions)).toBe(expected);
  });
});

describe("the tokens line", () => {
  it.each([
    [
      "the planner spends nothing",
      { iterations: 4, prompt_tokens: 0, completion_tokens: 0, cost_cents: 0 },
      "4 step(s) · 0 tokens",
    ],
    [
      "prompt and completion add up",
      { iterations: 2, prompt_tokens: 1200, completion_tokens: 34, cost_cents: 0 },
      "2 step(s) · 1234 tokens",
    ],
    [
      "a cost shows in cents as two decimals",
      { iterations: 1, prompt_tokens: 10, completion_tokens: 5, cost_cents: 7 },
      "1 step(s) · 15 tokens · 0.07",
    ],
    [
      "whole units keep their decimals",
      { iterations: 9, prompt_tokens: 90000, completion_tokens: 10000, cost_cents: 1250 },
      "9 step(s) · 100000 tokens · 12.50",
    ],
  ])("%s", (_label, figures, line) => {
    expect(tokensLine(figures)).toBe(line);
  });
});

describe("the run times under the name", () => {
  const format = (instant: string) => `<${instant}>`;
  it.each([
    [
      "never ran, working",
      { last_run_at: null, next_run_at: "N", enabled: true, status: "active" },
      "Has not run yet · Next run <N>",
    ],
    [
      "ran, working",
      { last_run_at: "L", next_run_at: "N", enabled: true, status: "active" },
      "Last ran <L> · Next run <N>",
    ],
    [
      "stopped: no next run",
      { last_run_at: "L", next_run_at: "N", enabled: false, status: "active" },
      "Last ran <L>",
    ],
    [
      "canceled: no next run",
      { last_run_at: "L", next_run_at: "N", enabled: true, status: "canceled" },
      "Last ran <L>",
    ],
    [
      "no next time known",
      { last_run_at: null, next_run_at: null, enabled: true, status: "active" },
      "Has not run yet",
    ],
  ])("%s", (_label, agent, line) => {
    expect(runTimesLine(agent, format)).toBe(line);
  });
});

describe("a run step", () => {
  it.each([
    [
      "the service's text",
      { seq: 1, kind: "decision", text: " Amelia Carter scores 92. ", at: "x" },
      "Amelia Carter scores 92.",
    ],
    ["a plain line", "Skipped Noah Reid: overtime", "Skipped Noah Reid: overtime"],
    ["a reason when there is no text", { reason: "inside the cut-off" }, "inside the cut-off"],
    ["anything else as it came", { seq: 2 }, '{"seq":2}'],
    ["nothing", null, ""],
  ])("reads %s", (_label, step, text) => {
    expect(stepText(step)).toBe(text);
  });
});
