import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sessionStore } from "../stores/sessionStore";
import { featureFlags } from "../reference";
import App from "./App";
import { installFakeService, type FakeService } from "./testing/fakeService";

const startWindowDrag = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("../native", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../native")>()),
  startWindowDrag,
}));

let service: FakeService;

function signedInAs(role: string | null, permissions: string[] | null = null) {
  sessionStore.getState().setAuth(null, "u1", "Ada Lane", role, "o1");
  sessionStore.getState().setPermissions(permissions);
}

function openApp(path: string) {
  window.history.replaceState(null, "", path);
  return render(<App />);
}

const pathname = () => window.location.pathname;

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  featureFlags.setState({ clientsEnabled: true, loaded: false });
  service = installFakeService({
    "GET /api/settings/features": { clients_enabled: true },
    "GET /api/settings/timezone": "UTC",
    "GET /api/locations": [],
    "GET /api/notifications": [],
    "GET /api/notifications/unread-count": { count: 0 },
    "POST /api/auth/logout": { status: 204 },
  });
  startWindowDrag.mockClear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  sessionStore.getState().logout();
});

describe("route gates", () => {
  it.each([
    ["a scheduler opening settings", "scheduler", null, "/settings", "/dashboard"],
    ["a scheduler opening the audit log", "scheduler", null, "/audit-log", "/dashboard"],
    ["a manager opening settings", "manager", null, "/settings", "/settings"],
    ["a manager whose list lacks requests.view", "manager", ["reports.view"], "/swap-requests", "/dashboard"],
    ["a scheduler by the role's defaults", "scheduler", null, "/swap-requests", "/swap-requests"],
    [
      "an office user granted requests.view",
      "office_user",
      ["requests.view"],
      "/swap-requests",
      "/swap-requests",
    ],
    ["a manager opening agents", "manager", null, "/agents/a1", "/dashboard"],
    ["an owner opening an agent", "owner", [], "/agents/a1", "/agents/a1"],
    ["anyone at the root", "office_user", null, "/", "/dashboard"],
  ])("%s ends at the right address", async (_label, role, permissions, path, expected) => {
    signedInAs(role, permissions);
    openApp(path);
    await waitFor(() => expect(pathname()).toBe(expected));
    await screen.findByRole("navigation", { name: "Main" });
  });

  it("sends a signed-out visitor to sign-in, replacing the entry", async () => {
    sessionStore.getState().logout();
    openApp("/schedule");
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    expect(pathname()).toBe("/login");
  });

  it("shows the spinner while a browser session is being confirmed", async () => {
    service.on("GET /api/auth/session", () => new Promise(() => {}));
    sessionStore.setState({ status: "loading" });
    openApp("/dashboard");
    expect(await screen.findByRole("status", { name: "Loading" })).toBeInTheDocument();
    expect(screen.queryByRole("navigation", { name: "Main" })).not.toBeInTheDocument();
  });

  it("keeps /clients reachable when the Clients item is hidden", async () => {
    service.on("GET /api/settings/features", { clients_enabled: false });
    signedInAs("owner");
    openApp("/clients");
    const nav = await screen.findByRole("navigation", { name: "Main" });
    await waitFor(() => expect(within(nav).queryByRole("link", { name: "Clients" })).not.toBeInTheDocument());
    expect(pathname()).toBe("/clients");
    expect(await screen.findByRole("heading", { name: "Clients" })).toBeInTheDocument();
  });

  it("shows an empty body for an unknown address", async () => {
    signedInAs("owner");
    const { container } = openApp("/no-such-screen");
    await act(async () => {});
    expect(container).toBeEmptyDOMElement();
  });
});

describe("operator shortcut", () => {
  it("opens the operator sign-in from the sign-in screen with Meta+Shift+K only", async () => {
    sessionStore.getState().logout();
    openApp("/login");
    await screen.findByRole("heading", { name: "Welcome back" });
    fireEvent.keyDown(window, { key: "K", metaKey: false, shiftKey: true, ctrlKey: true });
    expect(pathname()).toBe("/login");
    fireEvent.keyDown(screen.getByLabelText("Email"), { key: "K", metaKey: true, shiftKey: true });
    await waitFor(() => expect(pathname()).toBe("/admin/login"));
  });
});

describe("title bar", () => {
  it("enables Back and Forward by the current and the highest position seen", async () => {
    const user = userEvent.setup();
    signedInAs("owner");
    openApp("/dashboard");
    const nav = await screen.findByRole("navigation", { name: "Main" });
    const back = () => screen.getByRole("button", { name: "Back" });
    const forward = () => screen.getByRole("button", { name: "Forward" });
    const buttons = async (backEnabled: boolean, forwardEnabled: boolean, path: string) =>
      waitFor(
        () => {
          expect(pathname()).toBe(path);
          expect(back()).toHaveProperty("disabled", !backEnabled);
          expect(forward()).toHaveProperty("disabled", !forwardEnabled);
        },
        { timeout: 5000 },
      );
    await buttons(false, false, "/dashboard");

    await user.click(within(nav).getByRole("link", { name: "Reports" }));
    await user.click(within(nav).getByRole("link", { name: "Staff" }));
    // A position counts as seen once its screen is drawn: wait for the staff screen's own code.
    await screen.findByRole("heading", { level: 1, name: "Staff" }, { timeout: 10_000 });
    await buttons(true, false, "/staff");

    await user.click(back());
    await buttons(true, true, "/reports");
    await user.click(back());
    await buttons(false, true, "/dashboard");

    await user.click(forward());
    await buttons(true, true, "/reports");
    await user.click(forward());
    await buttons(true, false, "/staff");
  });

  it("moves the window from the product name but not from a button", async () => {
    signedInAs("owner");
    openApp("/dashboard");
    await screen.findByRole("navigation", { name: "Main" });
    fireEvent.mouseDown(screen.getByText("Rotaly Scheduling"), { button: 0 });
    expect(startWindowDrag).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByText("Rotaly Scheduling"), { button: 2 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Back" }), { button: 0 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Notifications" }), { button: 0 });
    expect(startWindowDrag).toHaveBeenCalledTimes(1);
  });

  it("has no window-button strip outside the desktop host", async () => {
    signedInAs("owner");
    openApp("/dashboard");
    await screen.findByTestId("title-bar");
    expect(screen.queryByTestId("window-button-strip")).not.toBeInTheDocument();
  });

  it("toggles between light and dark and never back to system", async () => {
    const user = userEvent.setup();
    signedInAs("owner");
    openApp("/dashboard");
    await user.click(await screen.findByRole("button", { name: "Switch to dark mode" }));
    expect(document.documentElement).toHaveClass("dark");
    await user.click(screen.getByRole("button", { name: "Switch to light mode" }));
    expect(document.documentElement).not.toHaveClass("dark");
    expect(JSON.parse(localStorage.getItem("rotaly-theme") ?? "{}").state.mode).toBe("light");
  });
});

describe("sidebar", () => {
  it("highlights the current item and signs out through the service", async () => {
    const user = userEvent.setup();
    signedInAs("manager");
    openApp("/staff");
    const nav = await screen.findByRole("navigation", { name: "Main" });
    expect(within(nav).getByRole("link", { name: "Staff" })).toHaveAttribute("aria-current", "page");
    await user.click(within(nav).getByRole("button", { name: "Sign out (Ada Lane)" }));
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    expect(service.calls("POST /api/auth/logout")).toHaveLength(1);
    expect(sessionStore.getState().status).toBe("anon");
  });

  it("a 401 from any call replaces the frame with sign-in", async () => {
    service.on("GET /api/notifications", { status: 401, body: { error: "expired" } });
    signedInAs("owner");
    openApp("/dashboard");
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
  });
});
