import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { UpdateHandle } from "../native";
import { installFakeService, type FakeService } from "./testing/fakeService";
import { UpdateBanner } from "./UpdateBanner";
import { UpdateGate } from "./UpdateGate";
import { unsupportedVersionText } from "./updates";

const native = vi.hoisted(() => ({
  appVersion: vi.fn(async () => "1.1.7"),
  checkForUpdate: vi.fn(async (): Promise<UpdateHandle | null> => null),
  relaunchApp: vi.fn(async () => {}),
  startWindowDrag: vi.fn(async () => {}),
  toggleWindowMaximize: vi.fn(async () => {}),
}));
vi.mock("../native", () => native);
vi.mock("../transport", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../transport")>()),
  isDesktopHost: true,
}));

let service: FakeService;

function handle(version: string, install: () => Promise<void> = async () => {}): UpdateHandle {
  return { version, notes: null, pubDate: null, downloadAndInstall: vi.fn(install) };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  Object.values(native).forEach((fn) => fn.mockClear());
  native.checkForUpdate.mockResolvedValue(null);
  service = installFakeService({ "GET /api/app-version": { update_required: false, min_version: null } });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("unsupported version text", () => {
  it.each([
    [
      "version and minimum",
      "1.1.7",
      "1.2.0",
      "This version of Rotaly Scheduling (v1.1.7) is no longer supported. Version 1.2.0 or newer is required. Please update to continue.",
    ],
    [
      "no minimum",
      "1.1.7",
      null,
      "This version of Rotaly Scheduling (v1.1.7) is no longer supported. Please update to continue.",
    ],
    [
      "unknown version",
      "",
      "2.0.0",
      "This version of Rotaly Scheduling is no longer supported. Version 2.0.0 or newer is required. Please update to continue.",
    ],
  ])("%s", (_label, version, minimum, text) => {
    expect(unsupportedVersionText(version, minimum)).toBe(text);
  });
});

describe("UpdateGate in the desktop host", () => {
  it("sends the version check bare and shows the app while the version is supported", async () => {
    render(<UpdateGate>app body</UpdateGate>);
    await waitFor(() => expect(service.calls("GET /api/app-version")).toHaveLength(1));
    const [request] = service.calls("GET /api/app-version");
    expect(request.path).toBe("/api/app-version?platform=desktop&version=1.1.7");
    expect(request.headers).toEqual({});
    expect(screen.getByText("app body")).toBeInTheDocument();
  });

  it("replaces everything while an update is required, and ends in the error state when no release is found", async () => {
    service.on("GET /api/app-version", { update_required: true, min_version: null });
    const user = userEvent.setup();
    render(<UpdateGate>app body</UpdateGate>);
    expect(await screen.findByRole("heading", { name: "Update required" })).toBeInTheDocument();
    expect(screen.queryByText("app body")).not.toBeInTheDocument();
    expect(screen.getByText(/no longer supported/)).toHaveTextContent(
      "This version of Rotaly Scheduling (v1.1.7) is no longer supported. Please update to continue.",
    );
    await user.click(screen.getByRole("button", { name: "Update & restart" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "The update failed to install. Check your connection and try again.",
    );
    expect(screen.getByRole("button", { name: "Retry update" })).toBeEnabled();
    expect(native.relaunchApp).not.toHaveBeenCalled();
  });

  it("installs and restarts when a newer release exists", async () => {
    service.on("GET /api/app-version", { update_required: true, min_version: "1.2.0" });
    const update = handle("1.2.0");
    native.checkForUpdate.mockResolvedValue(update);
    const user = userEvent.setup();
    render(<UpdateGate>app body</UpdateGate>);
    await user.click(await screen.findByRole("button", { name: "Update & restart" }));
    await waitFor(() => expect(native.relaunchApp).toHaveBeenCalled());
    expect(update.downloadAndInstall).toHaveBeenCalled();
  });

  it("moves the window from the background only, and maximises on a double press", async () => {
    service.on("GET /api/app-version", { update_required: true, min_version: null });
    render(<UpdateGate>app body</UpdateGate>);
    await screen.findByRole("heading", { name: "Update required" });
    fireEvent.mouseDown(screen.getByRole("heading", { name: "Update required" }), { button: 0 });
    expect(native.startWindowDrag).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByTestId("update-required"), { button: 0, detail: 1 });
    expect(native.startWindowDrag).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByTestId("update-required"), { button: 0, detail: 2 });
    expect(native.toggleWindowMaximize).toHaveBeenCalledTimes(1);
  });

  it("keeps its last decision when a later check fails", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    service.on("GET /api/app-version", { update_required: true, min_version: null });
    render(<UpdateGate>app body</UpdateGate>);
    await screen.findByRole("heading", { name: "Update required" });
    service.on("GET /api/app-version", { status: 503 });
    await act(async () => vi.advanceTimersByTime(21_600_000));
    await waitFor(() => expect(service.calls("GET /api/app-version")).toHaveLength(2));
    expect(screen.getByRole("heading", { name: "Update required" })).toBeInTheDocument();
  });
});

describe("UpdateBanner in the desktop host", () => {
  it("stays hidden when there is no newer release or the check fails", async () => {
    native.checkForUpdate.mockRejectedValue(
      new Error("the `signature` field was not set on the updater response"),
    );
    const { container } = render(<UpdateBanner />);
    await waitFor(() => expect(native.checkForUpdate).toHaveBeenCalled());
    expect(container).toBeEmptyDOMElement();
  });

  it("offers the release, installs and restarts", async () => {
    native.checkForUpdate.mockResolvedValue(handle("1.2.0"));
    const user = userEvent.setup();
    render(<UpdateBanner />);
    expect(await screen.findByText("Version 1.2.0 is available.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Update & restart" }));
    expect(await screen.findByText("Restarting…")).toBeInTheDocument();
    expect(native.relaunchApp).toHaveBeenCalled();
  });

  it("shows the failure with Retry when the install fails", async () => {
    native.checkForUpdate.mockResolvedValue(
      handle("1.2.0", async () => {
        throw new Error("signature mismatch");
      }),
    );
    const user = userEvent.setup();
    render(<UpdateBanner />);
    await user.click(await screen.findByRole("button", { name: "Update & restart" }));
    expect(
      await screen.findByText("Update failed to install — please try again or reinstall."),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();
    expect(native.relaunchApp).not.toHaveBeenCalled();
  });
});
