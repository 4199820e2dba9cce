import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sessionStore } from "../stores/sessionStore";
import { installFakeService, type FakeService } from "../frame/testing/fakeService";
import { NotificationBell } from "./NotificationBell";

let service: FakeService;

const note = (id: string, read: boolean, title = `Note ${id}`) => ({
  id,
  title,
  body: `Body of ${id}`,
  created_at: new Date(Date.now() - 90 * 60_000).toISOString(),
  read,
});

function serve(list: ReturnType<typeof note>[], count: number) {
  service.on("GET /api/notifications", list);
  service.on("GET /api/notifications/unread-count", { count });
}

beforeEach(() => {
  sessionStore.getState().setAuth(null, "u1", "Ada Lane", "owner", "o1");
  service = installFakeService({
    "POST /api/notifications/read-all": { status: 204 },
    "POST /api/notifications/n1/read": { status: 204 },
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  sessionStore.getState().logout();
});

const bell = () => screen.getByRole("button", { name: "Notifications" });

describe("NotificationBell", () => {
  it.each([
    [12, "9+"],
    [10, "9+"],
    [9, "9"],
    [1, "1"],
  ])("shows %i unread as %s", async (count, text) => {
    serve([], count);
    render(<NotificationBell />);
    expect(await within(bell()).findByTestId("notification-badge")).toHaveTextContent(text);
  });

  it("shows no badge and no list when nothing is unread", async () => {
    const user = userEvent.setup();
    serve([], 0);
    render(<NotificationBell />);
    await user.click(bell());
    expect(await screen.findByText("No notifications")).toBeInTheDocument();
    expect(screen.queryByTestId("notification-badge")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Mark all read/ })).not.toBeInTheDocument();
  });

  it("marking the last unread item read hides the badge and the Mark all button", async () => {
    const user = userEvent.setup();
    serve([note("n1", false, "Shift published"), note("n2", true, "Old news")], 1);
    render(<NotificationBell />);
    await user.click(bell());
    const dialog = await screen.findByRole("dialog", { name: "Notifications" });
    const item = await within(dialog).findByRole("button", { name: /Shift published/ });
    expect(item).toHaveTextContent("Body of n1");
    expect(item).toHaveTextContent("about 2 hours ago");
    expect(within(item).getByLabelText("Unread")).toBeInTheDocument();

    await user.click(within(dialog).getByRole("button", { name: /Old news/ }));
    expect(service.requests.filter((r) => r.method === "POST")).toHaveLength(0);

    await user.click(item);
    await waitFor(() => expect(screen.queryByTestId("notification-badge")).not.toBeInTheDocument());
    expect(service.calls("POST /api/notifications/n1/read")).toHaveLength(1);
    expect(within(item).queryByLabelText("Unread")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Mark all read/ })).not.toBeInTheDocument();
  });

  it("marks everything read at once", async () => {
    const user = userEvent.setup();
    serve([note("n1", false), note("n2", false)], 2);
    render(<NotificationBell />);
    await user.click(bell());
    await user.click(await screen.findByRole("button", { name: "Mark all read" }));
    await waitFor(() => expect(screen.queryByTestId("notification-badge")).not.toBeInTheDocument());
    expect(service.calls("POST /api/notifications/read-all")).toHaveLength(1);
    expect(screen.queryAllByLabelText("Unread")).toHaveLength(0);
  });

  it("reloads every 30 seconds while signed in, keeps the last list on failure, and stops on sign-out", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.spyOn(console, "error").mockImplementation(() => {});
    serve([], 0);
    render(<NotificationBell />);
    await waitFor(() => expect(service.calls("GET /api/notifications")).toHaveLength(1));

    serve([note("n1", false, "Series ready")], 1);
    await act(async () => vi.advanceTimersByTime(30_000));
    expect(await within(bell()).findByTestId("notification-badge")).toHaveTextContent("1");

    service.on("GET /api/notifications/unread-count", { status: 500 });
    await act(async () => vi.advanceTimersByTime(30_000));
    await waitFor(() => expect(service.calls("GET /api/notifications")).toHaveLength(3));
    expect(within(bell()).getByTestId("notification-badge")).toHaveTextContent("1");

    act(() => sessionStore.getState().logout());
    await act(async () => vi.advanceTimersByTime(90_000));
    expect(service.calls("GET /api/notifications")).toHaveLength(3);
  });

  it("reloads when the panel opens", async () => {
    const user = userEvent.setup();
    serve([], 0);
    render(<NotificationBell />);
    await waitFor(() => expect(service.calls("GET /api/notifications")).toHaveLength(1));
    serve([note("n1", false, "Fresh")], 1);
    await user.click(bell());
    expect(await screen.findByText("Fresh")).toBeInTheDocument();
  });
});
