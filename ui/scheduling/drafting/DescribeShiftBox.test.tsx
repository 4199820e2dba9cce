import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";
import { fakeService } from "../testing/fakeService";

const STAFF = { id: "11111111-1111-4111-8111-111111111111", full_name: "Ana Silva", active: true };
const LOCATION = {
  id: "22222222-2222-4222-8222-222222222222",
  name: "Riverside",
  address: null,
  timezone: "UTC",
  active: true,
};

function routes() {
  return fakeService({
    "GET /api/settings/timezone": "UTC",
    "GET /api/staff": [STAFF],
    "GET /api/locations": [LOCATION],
    "GET /api/clients": [],
    "GET /api/service-types": [],
    "GET /api/settings/work-settings": {
      weekly_hours_limit: 40,
      overtime_multiplier: 1.5,
      breaks_enabled: false,
    },
  });
}

const noop = { onSaved: vi.fn(), onCancel: vi.fn(), onSeriesQueued: vi.fn() };

describe("the Describe the shift box", () => {
  let host: FakeHost | null = null;
  afterEach(() => {
    host?.remove();
    host = null;
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it("is absent in a browser, where there is no host to ask", async () => {
    routes();
    const { NewShiftDialog } = await import("../editor/NewShiftDialog");
    render(<NewShiftDialog defaultDate={new Date(2026, 2, 2)} {...noop} />);
    await screen.findByRole("button", { name: /^Location/ });
    expect(screen.queryByLabelText("Describe the shift")).toBeNull();
  });

  it.each<[string, unknown]>([
    ["the host says no model", false],
    [
      "the host fails",
      () => {
        throw new Error("boom");
      },
    ],
  ])("is absent inside the host when %s", async (_label, answer) => {
    host = installFakeHost();
    host.answers["ai_available"] = answer;
    routes();
    vi.resetModules();
    const { NewShiftDialog } = await import("../editor/NewShiftDialog");
    render(<NewShiftDialog defaultDate={new Date(2026, 2, 2)} {...noop} />);
    await waitFor(() => expect(host!.calls.map((c) => c.cmd)).toContain("ai_available"));
    expect(screen.queryByLabelText("Describe the shift")).toBeNull();
  });

  it("fills only the fields the draft carries, sending the text and the names to the host", async () => {
    host = installFakeHost();
    host.answers["ai_available"] = true;
    host.answers["parse_shift_request"] = { startTime: "07:30", endTime: null, date: null, rrule: null };
    routes();
    vi.resetModules();
    const { NewShiftDialog } = await import("../editor/NewShiftDialog");
    render(<NewShiftDialog defaultDate={new Date(2026, 2, 2)} {...noop} />);
    const user = userEvent.setup();
    const field = await screen.findByLabelText("Describe the shift");
    expect(screen.getByText(/Parsed on this computer — nothing leaves the device\./)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Fill" })).toBeDisabled();
    await user.type(field, "start at 7:30{Enter}");

    await waitFor(() => expect(screen.getByLabelText("Start")).toHaveValue("07:30"));
    expect(screen.getByLabelText("End")).toHaveValue("17:00");
    expect(screen.getByLabelText("Date")).toHaveValue("2026-03-02");
    expect(host.calls.find((c) => c.cmd === "parse_shift_request")?.args).toEqual({
      text: "start at 7:30",
      context: {
        staff: [{ id: STAFF.id, name: "Ana Silva" }],
        locations: [{ id: LOCATION.id, name: "Riverside" }],
        services: [],
      },
    });
  });

  it("shows the host's message when parsing fails", async () => {
    host = installFakeHost();
    host.answers["ai_available"] = true;
    host.answers["parse_shift_request"] = () => {
      throw new Error("That holds more than one shift: use AI Schedule");
    };
    routes();
    vi.resetModules();
    const { NewShiftDialog } = await import("../editor/NewShiftDialog");
    render(<NewShiftDialog defaultDate={new Date(2026, 2, 2)} {...noop} />);
    const user = userEvent.setup();
    await user.type(await screen.findByLabelText("Describe the shift"), "Mon 9-5 and Tue 9-5");
    await user.click(screen.getByRole("button", { name: "Fill" }));
    expect(await screen.findByText("That holds more than one shift: use AI Schedule")).toBeInTheDocument();
  });
});
