import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore } from "../../core/stores/sessionStore";
import { fakeService } from "../testing/fakeService";
import { NewShiftDialog } from "./NewShiftDialog";

const SYDNEY = {
  id: "loc-syd",
  name: "Harbour",
  address: "1 Quay",
  timezone: "Australia/Sydney",
  active: true,
};

function setup() {
  const service = fakeService({
    "GET /api/settings/timezone": "UTC",
    "GET /api/locations": [SYDNEY],
    "GET /api/clients": [],
    "GET /api/service-types": [],
    "GET /api/settings/work-settings": {
      weekly_hours_limit: 40,
      overtime_multiplier: 1.5,
      breaks_enabled: true,
    },
    "POST /api/shifts": (r: { body: unknown }) => ({ id: "new", ...(r.body as object) }),
    "POST /api/series": { job_id: "job-1" },
  });
  const props = { onSaved: vi.fn(), onCancel: vi.fn(), onSeriesQueued: vi.fn() };
  render(<NewShiftDialog defaultDate={new Date(2025, 5, 1)} {...props} />);
  return { service, props, user: userEvent.setup() };
}

async function chooseLocation(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole("button", { name: /^Location/ }));
  await user.click(await screen.findByRole("option", { name: /Harbour/ }));
}

async function setTime(user: ReturnType<typeof userEvent.setup>, label: string, value: string) {
  const input = screen.getByLabelText(label);
  await user.clear(input);
  await user.type(input, value);
}

describe("NewShiftDialog", () => {
  beforeEach(() => sessionStore.setState({ orgId: "org-1" }));
  afterEach(() => vi.unstubAllGlobals());

  it("creates an overnight one-off shift ending the next morning in the location's zone", async () => {
    const { service, props, user } = setup();
    await chooseLocation(user);
    await setTime(user, "Start", "22:00");
    await setTime(user, "End", "06:00");
    await user.type(screen.getByPlaceholderText("e.g. 30"), "12.6");
    expect(screen.getByText("+1 day")).toBeInTheDocument();
    expect(screen.getByText(/^8 hours \(7h 47m paid\)/)).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Create shift" }));
    await waitFor(() => expect(props.onSaved).toHaveBeenCalled());
    const [post] = service.sent("POST", "/api/shifts");
    expect(post.body).toEqual({
      org_id: "org-1",
      location_id: "loc-syd",
      start_at: "2025-06-01T12:00:00.000Z", // 22:00 in Sydney (UTC+10)
      end_at: "2025-06-01T20:00:00.000Z", // 06:00 on 2 June in Sydney
      break_minutes: 13,
      publish: false,
      open_for_pickup: false,
    });
    expect(service.sent("POST", "/api/series")).toHaveLength(0);
  });

  it("refuses equal start and end times and sends nothing", async () => {
    const { service, user } = setup();
    await setTime(user, "End", "09:00");
    await user.click(await screen.findByRole("button", { name: "Create shift" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("End time must be after the start time.");
    expect(service.sent("POST", "/api/shifts")).toHaveLength(0);
  });

  it("queues a weekly series from the chosen date without one-off members", async () => {
    const { service, props, user } = setup();
    await user.click(await screen.findByRole("button", { name: /^Repeats/ }));
    await user.click(await screen.findByRole("option", { name: "Weekly" }));
    // 1 June 2025 is a Sunday; tick Tuesday as well.
    await user.click(screen.getByRole("button", { name: "Tue" }));
    await user.click(screen.getByRole("radio", { name: /After N occurrences/ }));
    expect(screen.getByText("Every week on Tue, Sun · 10 occurrences")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Create series" }));

    await waitFor(() => expect(props.onSeriesQueued).toHaveBeenCalledWith("job-1"));
    const [post] = service.sent("POST", "/api/series");
    expect(post.body).toEqual({
      org_id: "org-1",
      rrule: "FREQ=WEEKLY;BYDAY=SU,TU;COUNT=10",
      start_time: "09:00:00",
      end_time: "17:00:00",
      min_staff: 1,
      start_date: "2025-06-01",
      break_minutes: null,
      publish: false,
    });
    expect(service.sent("POST", "/api/shifts")).toHaveLength(0);
  });

  it("shows the failure text when the service refuses", async () => {
    const { service, user } = setup();
    service.requests.length = 0;
    vi.mocked(fetch).mockImplementationOnce(async () => new Response("<html>", { status: 502 }));
    await screen.findByRole("button", { name: /^Location/ });
    await user.click(screen.getByRole("button", { name: "Create shift" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Request failed (502)");
  });
});
