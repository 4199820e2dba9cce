import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import { clearCachedAnswers } from "../core/transport";
import AuditLogPage from "./AuditLogPage";
import type { AuditEntry } from "./types";

const saveTextFile = vi.fn();
vi.mock("../core/download", () => ({ saveTextFile: (...args: unknown[]) => saveTextFile(...args) }));

const entry = (id: string, over: Partial<AuditEntry> = {}): AuditEntry => ({
  id,
  created_at: new Date(2026, 2, 2, 14, 5, 9).toISOString(),
  actor_name: "Maya Owner",
  action: "updated",
  table_name: "shifts",
  record_id: `shift-${id}`,
  old_data: null,
  new_data: null,
  ...over,
});

function setup(route: FakeRoute) {
  sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t", userId: "u1" });
  const service = installFakeService({ "GET /api/audit-log": route });
  renderAt("/audit-log", <AuditLogPage />);
  return service;
}

async function setDates(from: string, to: string) {
  const fromField = screen.getByLabelText("From", { selector: "input" });
  const toField = screen.getByLabelText("To", { selector: "input" });
  await userEvent.clear(fromField);
  await userEvent.type(fromField, from);
  await userEvent.clear(toField);
  await userEvent.type(toField, to);
}

beforeEach(() => {
  clearCachedAnswers();
  saveTextFile.mockReset();
});

describe("loading the audit log", () => {
  it("sends only the range with every filter on all, in the computer's days", async () => {
    const service = setup([]);
    expect(screen.getByText("Set filters and click Load to view audit history.")).toBeInTheDocument();
    await setDates("2026-03-01", "2026-03-31");
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    expect(
      await screen.findByText("No audit log entries found for the selected filters."),
    ).toBeInTheDocument();
    const from = new Date(2026, 2, 1, 0, 0, 0).toISOString();
    const to = new Date(2026, 2, 31, 23, 59, 59).toISOString();
    expect(service.calls("GET /api/audit-log")[0].path).toBe(
      `/api/audit-log?${new URLSearchParams({ from, to }).toString()}`,
    );
  });

  it("adds the chosen action and table in order", async () => {
    const service = setup([]);
    await userEvent.selectOptions(screen.getByLabelText("Action"), "Staff Assigned");
    await userEvent.selectOptions(screen.getByLabelText("Table"), "shifts");
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    await screen.findByText("No audit log entries found for the selected filters.");
    expect(service.calls("GET /api/audit-log")[0].path).toMatch(
      /\?from=.*&to=.*&action=staff_assigned&table_name=shifts$/,
    );
  });

  it("shows the transport's text of a failure after the word Error", async () => {
    setup({ status: 500 });
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Error: Request failed (500)");
    expect(screen.getByRole("button", { name: "Load" })).toBeEnabled();
  });
});

describe("the entries", () => {
  it("counts one entry as 1 entries, names the service System and opens a creation to After alone", async () => {
    setup([entry("a", { actor_name: null, action: "published", new_data: { status: "published" } })]);
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    const results = await screen.findByRole("region", { name: "Results" });
    expect(within(results).getByText("1 entries")).toBeInTheDocument();
    expect(within(results).getByText("System")).toBeInTheDocument();
    expect(within(results).getByText("Published")).toBeInTheDocument();
    expect(within(results).getByText("Mar 2, 2026 2:05 PM")).toBeInTheDocument();
    await userEvent.click(within(results).getByText("shift-a"));
    expect(within(results).getByText("After")).toBeInTheDocument();
    expect(within(results).queryByText("Before")).not.toBeInTheDocument();
    expect(within(results).getByText(/"status": "published"/)).toBeInTheDocument();
  });

  it("gives an entry without data no expander", async () => {
    setup([entry("a"), entry("b", { old_data: { x: 1 }, new_data: { x: 2 } })]);
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    await screen.findByText("2 entries");
    expect(screen.getAllByRole("button", { name: "Show details" })).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: "Show details" }));
    expect(screen.getByText("Before")).toBeInTheDocument();
    expect(screen.getByText("After")).toBeInTheDocument();
  });

  it("exports every loaded entry", async () => {
    setup([entry("a", { actor_name: null }), entry("b", { action: "staff_unassigned" })]);
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    await userEvent.click(await screen.findByRole("button", { name: "Export CSV" }));
    expect(saveTextFile).toHaveBeenCalledWith(
      '"Timestamp","Actor","Action","Table","Record ID"\n' +
        '"2026-03-02 14:05:09","System","updated","shifts","shift-a"\n' +
        '"2026-03-02 14:05:09","Maya Owner","staff_unassigned","shifts","shift-b"',
      "audit-log.csv",
      "text/csv",
    );
  });
});

describe("after a failure", () => {
  it("loads again from the same form", async () => {
    let answer: FakeRoute = { status: 500, body: { error: "Range too large: narrow it" } };
    setup(() => answer);
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Error: Range too large: narrow it");
    answer = [entry("a")];
    await userEvent.click(screen.getByRole("button", { name: "Load" }));
    await waitFor(() => expect(screen.queryByRole("alert")).not.toBeInTheDocument());
    expect(screen.getByText("1 entries")).toBeInTheDocument();
  });
});
