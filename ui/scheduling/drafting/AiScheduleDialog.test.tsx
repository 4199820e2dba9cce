import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore } from "../../core/stores/sessionStore";
import { fakeService, refused, type Recorded } from "../testing/fakeService";
import { AiScheduleDialog } from "./AiScheduleDialog";
import { toShiftDraft, type ShiftDraft } from "./drafts";

const RIVERSIDE = { id: "loc-r", name: "Riverside", address: null, timezone: "UTC", active: true };
const CARE = { id: "svc-c", name: "Home care", active: true, color: null, required_skills: [] };

const DRAFTS: ShiftDraft[] = [
  {
    rrule: "FREQ=WEEKLY;BYDAY=MO,WE",
    date: "2026-03-09",
    startTime: "09:00",
    endTime: "17:00",
    staffId: "st-ana",
    staffName: "Ana",
    locationId: "loc-r",
  },
  {
    date: "2026-03-06",
    startTime: "08:00",
    endTime: "12:00",
    serviceTypeId: "svc-c",
    staffId: "st-ben",
    staffName: "Ben",
  },
  { date: "2026-03-06", startTime: "16:00", endTime: "20:00", notes: "Evening round" },
  { date: "2026-03-07", staffName: "Cleo" },
].map(toShiftDraft);

function setup(routes: Record<string, unknown> = {}, parse = vi.fn(async () => DRAFTS)) {
  let n = 0;
  const service = fakeService({
    "GET /api/settings/timezone": "UTC",
    "GET /api/locations": [RIVERSIDE],
    "GET /api/service-types": [CARE],
    "POST /api/series": { job_id: "job-7" },
    "POST /api/shifts": (r: Recorded) => ({ id: `shift-${++n}`, ...(r.body as object) }),
    "POST /api/shifts/shift-1/assignments": { missing_skills: [] },
    ...routes,
  });
  const props = { onCreated: vi.fn(), onCancel: vi.fn(), onSeriesQueued: vi.fn() };
  render(<AiScheduleDialog {...props} parse={parse} />);
  return { service, props, parse, user: userEvent.setup() };
}

async function generate(user: ReturnType<typeof userEvent.setup>, text = "Ana Mon and Wed 9-5 at Riverside") {
  await user.type(screen.getByRole("textbox", { name: "Schedule description" }), text);
  await user.click(screen.getByRole("button", { name: "Generate" }));
  return screen.findByRole("list", { name: "Drafted shifts" });
}

describe("AiScheduleDialog", () => {
  beforeEach(() => sessionStore.setState({ orgId: "org-1" }));
  afterEach(() => vi.unstubAllGlobals());

  it("shows each draft as a card, offers the complete ones and skips the incomplete one", async () => {
    const { user, parse } = setup();
    const list = await generate(user);
    expect(parse).toHaveBeenCalledWith("Ana Mon and Wed 9-5 at Riverside");
    const cards = within(list).getAllByRole("listitem");
    expect(cards).toHaveLength(4);
    expect(cards[0]).toHaveTextContent("Weekly on Mon, Wed · from 2026-03-09");
    expect(cards[0]).toHaveTextContent("Riverside");
    expect(cards[0]).toHaveTextContent("Recurring — assign Ana from each shift afterward.");
    expect(await within(list).findByText("Home care")).toBeInTheDocument();
    expect(cards[2]).toHaveTextContent("Evening round");
    expect(cards[3]).toHaveTextContent("— no time —");
    expect(cards[3]).toHaveTextContent("Missing date/time — this one will be skipped.");
    expect(screen.getByRole("button", { name: "Create 3 shifts" })).toBeEnabled();
  });

  it("an empty answer says so and offers nothing to create", async () => {
    const { user } = setup(
      {},
      vi.fn(async () => []),
    );
    await user.type(screen.getByRole("textbox", { name: "Schedule description" }), "hello");
    await user.click(screen.getByRole("button", { name: "Generate" }));
    expect(await screen.findByText("No shifts could be parsed from that request.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Create 0 shifts" })).toBeDisabled();
  });

  it("shows the host's failure text as it came", async () => {
    const { user } = setup(
      {},
      vi.fn(async () => Promise.reject(new Error("Ana fits Ana Silva and Ana Costa"))),
    );
    await user.type(screen.getByRole("textbox", { name: "Schedule description" }), "Ana Friday 9-5");
    await user.click(screen.getByRole("button", { name: "Generate" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Ana fits Ana Silva and Ana Costa");
  });

  it("after a failed run, Create again makes only what is left and then reports the schedule created", async () => {
    let attempts = 0;
    const { user, service, props } = setup({
      "POST /api/shifts": (r: Recorded) =>
        ++attempts === 2
          ? refused(500, "Database is busy")
          : { id: `shift-${attempts}`, ...(r.body as object) },
    });
    await generate(user);
    await user.click(screen.getByRole("button", { name: "Create 3 shifts" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("2026-03-06, 16:00–20:00: Database is busy");
    expect(props.onSeriesQueued).toHaveBeenCalledWith("job-7");
    expect(props.onCreated).not.toHaveBeenCalled();

    await user.click(screen.getByRole("button", { name: "Create 1 shift" }));
    await waitFor(() => expect(props.onCreated).toHaveBeenCalledTimes(1));
    expect(service.sent("POST", "/api/series")).toHaveLength(1);
    expect(service.sent("POST", "/api/shifts").map((r) => (r.body as { start_at: string }).start_at)).toEqual(
      ["2026-03-06T08:00:00.000Z", "2026-03-06T16:00:00.000Z", "2026-03-06T16:00:00.000Z"],
    );
  });
});
