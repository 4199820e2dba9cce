import { describe, expect, it } from "vitest";
import {
  agentTypeStatus,
  anyWithoutRuntime,
  baseUrlOf,
  emptyTicketsText,
  hiredNote,
  mailLink,
  newAgentType,
  numberOf,
  openTicketCount,
  roleText,
  runOutcome,
  runTone,
  ticketContext,
  visibleTickets,
  withTool,
} from "./console";
import type { SupportTicket } from "./api";

describe("agentTypeStatus", () => {
  const runnable = ["shift_filler"];
  it.each([
    [
      "hireable without an implementation",
      { code: "new_code", active: true, beta: false },
      "No runtime",
      "amber",
    ],
    [
      "hireable beta without an implementation",
      { code: "new_code", active: true, beta: true },
      "No runtime",
      "amber",
    ],
    ["hireable and runnable", { code: "shift_filler", active: true, beta: false }, "Live", "green"],
    ["hireable, runnable, beta", { code: "shift_filler", active: true, beta: true }, "Live · beta", "green"],
    [
      "not hireable, no implementation",
      { code: "new_code", active: false, beta: true },
      "Coming soon",
      "grey",
    ],
    ["not hireable, runnable", { code: "shift_filler", active: false, beta: false }, "Coming soon", "grey"],
  ])("%s: %s", (_label, type, label, tone) => {
    expect(agentTypeStatus(type, runnable)).toMatchObject({ label, tone });
  });

  it("warns under the table only for a hireable type the service cannot run", () => {
    const inactive = { ...newAgentType(), code: "later", active: false };
    expect(anyWithoutRuntime([inactive], [])).toBe(false);
    expect(anyWithoutRuntime([inactive, { ...inactive, active: true }], [])).toBe(true);
  });
});

describe("roleText", () => {
  it.each([
    ["office_user", "Office User"],
    ["owner", "Owner"],
    ["scheduler", "Scheduler"],
    // Only the first underscore becomes a space.
    ["shift_lead_deputy", "Shift Lead_deputy"],
    ["", ""],
  ])("%s reads %s", (role, text) => {
    expect(roleText(role)).toBe(text);
  });
});

describe("mailLink", () => {
  it.each([
    [
      "a plain subject",
      "ann@acme.test",
      "Export broken",
      "mailto:ann@acme.test?subject=Re%3A%20Export%20broken",
    ],
    [
      "a subject that tries to add recipients",
      "ann@acme.test",
      "Help&bcc=eve@evil.test&cc=x@y.test",
      "mailto:ann@acme.test?subject=Re%3A%20Help%26bcc%3Deve%40evil.test%26cc%3Dx%40y.test",
    ],
    [
      "line breaks and hashes",
      "ann@acme.test",
      "a\nb #2",
      "mailto:ann@acme.test?subject=Re%3A%20a%0Ab%20%232",
    ],
    [
      "an address with a query of its own",
      "ann@acme.test?bcc=eve@evil.test",
      "Hi",
      "mailto:ann@acme.test%3Fbcc%3Deve@evil.test?subject=Re%3A%20Hi",
    ],
  ])("%s", (_label, email, subject, link) => {
    expect(mailLink(email, subject)).toBe(link);
    const url = new URL(link);
    expect([...url.searchParams.keys()]).toEqual(["subject"]);
    expect(url.searchParams.get("subject")).toBe(`Re: ${subject}`);
  });
});

describe("ticketContext", () => {
  it.each([
    ["both", { app_version: "1.4.2", page: "/reports" }, "1.4.2", "/reports"],
    ["empty strings", { app_version: "", page: "" }, null, null],
    ["not strings", { app_version: 14, page: { path: "/x" } }, null, null],
    ["no context", null, null, null],
  ])("%s", (_label, context, version, page) => {
    expect(ticketContext(context as SupportTicket["context"])).toEqual({ version, page });
  });
});

describe("tickets", () => {
  const ticket = (id: string, status: "open" | "closed") => ({ id, status }) as SupportTicket;
  const list = [ticket("a", "open"), ticket("b", "closed"), ticket("c", "open")];
  it("filters open ones and counts them for the badge", () => {
    expect(visibleTickets(list, "open").map((t) => t.id)).toEqual(["a", "c"]);
    expect(visibleTickets(list, "all").map((t) => t.id)).toEqual(["a", "b", "c"]);
    expect(openTicketCount(list)).toBe(2);
    expect(openTicketCount([ticket("b", "closed")])).toBe(0);
  });
  it("says why a list is empty by its filter", () => {
    expect(emptyTicketsText("open")).toBe("No open tickets 🎉");
    expect(emptyTicketsText("all")).toBe("No tickets yet");
  });
});

describe("runs", () => {
  it.each([
    ["failed", "red"],
    ["completed", "green"],
    ["running", "grey"],
    ["skipped", "grey"],
  ])("%s is %s", (status, tone) => {
    expect(runTone(status)).toBe(tone);
  });
  it.each([
    ["the error first", { error: "Model timed out", summary: "Did 2" }, "Model timed out"],
    ["else the summary", { error: null, summary: "Assigned 3 shifts" }, "Assigned 3 shifts"],
    ["empty texts", { error: "", summary: "" }, "—"],
    ["neither", { error: null, summary: null }, "—"],
  ])("outcome: %s", (_label, run, text) => {
    expect(runOutcome(run)).toBe(text);
  });
});

describe("editor fields", () => {
  it("ticks a tool once and unticks it", () => {
    expect(withTool(["a"], "b", true)).toEqual(["a", "b"]);
    expect(withTool(["a", "b"], "b", true)).toEqual(["a", "b"]);
    expect(withTool(["a", "b"], "a", false)).toEqual(["b"]);
  });
  it.each([
    ["", 0],
    ["  ", 0],
    ["12", 12],
    ["0.3", 0.3],
    ["abc", 0],
  ])("number field %j stores %s", (text, value) => {
    expect(numberOf(text)).toBe(value);
  });
  it("stores an emptied base URL as null", () => {
    expect(baseUrlOf("")).toBeNull();
    expect(baseUrlOf("  ")).toBeNull();
    expect(baseUrlOf("http://127.0.0.1:11434/v1")).toBe("http://127.0.0.1:11434/v1");
  });
  it("notes hires only when there are some", () => {
    expect(hiredNote(0)).toBeNull();
    expect(hiredNote(undefined)).toBeNull();
    expect(hiredNote(3)).toBe(
      "3 org(s) have hired this. Prompt and model changes take effect on their next run.",
    );
  });
  it("starts a new type with the documented defaults", () => {
    expect(newAgentType()).toMatchObject({
      code: "",
      name: "",
      provider: "openai",
      model: "gpt-4.1-mini",
      api_key_env: "OPENAI_API_KEY",
      temperature: 0.2,
      max_iterations: 12,
      max_tokens_run: 60000,
      max_seconds_run: 120,
      default_interval_minutes: 60,
      enabled_tools: [],
      active: false,
      beta: false,
    });
  });
});
