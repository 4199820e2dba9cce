import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { sessionStore } from "../stores/sessionStore";
import { installFakeService, type FakeService } from "../frame/testing/fakeService";
import { SupportMenu } from "./SupportMenu";

const appVersion = vi.hoisted(() => vi.fn(async () => "2.4.0"));
vi.mock("../native", () => ({ appVersion }));

let service: FakeService;

function renderAs(role: string) {
  sessionStore.getState().setAuth(null, "u1", "Ada Lane", role, "o1");
  return render(
    <MemoryRouter initialEntries={["/schedule"]}>
      <SupportMenu />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  appVersion.mockResolvedValue("2.4.0");
  service = installFakeService({ "POST /api/support": { status: 204 } });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  sessionStore.getState().logout();
});

const supportButton = () => screen.queryByRole("button", { name: "Help & support" });

describe("SupportMenu", () => {
  it.each(["manager", "scheduler", "office_user"])("does not exist for a %s", (role) => {
    renderAs(role);
    expect(supportButton()).not.toBeInTheDocument();
  });

  it("names the version in the note when it is known", async () => {
    const user = userEvent.setup();
    renderAs("owner");
    await user.click(supportButton()!);
    expect(
      await screen.findByText(
        "Your name, email, organisation, role, and app version (2.4.0) are included automatically.",
      ),
    ).toBeInTheDocument();
  });

  it("leaves the version out of the note when it cannot be read", async () => {
    appVersion.mockRejectedValue(new Error("bridge down"));
    const user = userEvent.setup();
    renderAs("owner");
    await user.click(supportButton()!);
    expect(
      await screen.findByText("Your name, email, organisation, role are included automatically."),
    ).toBeInTheDocument();
  });

  it("sends the trimmed texts with the context, confirms, and closes itself", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderAs("owner");
    await user.click(supportButton()!);
    const send = screen.getByRole("button", { name: "Send message" });
    expect(send).toBeDisabled();
    await user.type(screen.getByLabelText("Subject"), "  Export broken ");
    expect(send).toBeDisabled();
    await user.type(screen.getByLabelText("Description"), "   ");
    expect(send).toBeDisabled();
    await user.type(screen.getByLabelText("Description"), "CSV is empty  ");
    await user.click(send);
    expect(await screen.findByText("Message sent")).toBeInTheDocument();
    expect(screen.getByText("We'll reply to your account email.")).toBeInTheDocument();
    expect(service.calls("POST /api/support")[0].body).toEqual({
      subject: "Export broken",
      message: "CSV is empty",
      context: { app_version: "2.4.0", page: "/schedule", role: "owner" },
    });
    await act(async () => vi.advanceTimersByTime(1800));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    // Reopening starts from a clean form.
    await user.click(supportButton()!);
    expect(screen.getByLabelText("Subject")).toHaveValue("");
  });

  it("shows the service's text, or that the service cannot be reached, when sending fails", async () => {
    service.on("POST /api/support", { status: 502, body: { error: "Mail relay unavailable" } });
    const user = userEvent.setup();
    renderAs("owner");
    await user.click(supportButton()!);
    await user.type(screen.getByLabelText("Subject"), "Help");
    await user.type(screen.getByLabelText("Description"), "Please");
    await user.click(screen.getByRole("button", { name: "Send message" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Mail relay unavailable");
    expect(screen.getByLabelText("Subject")).toHaveValue("Help");

    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError(""))),
    );
    await user.click(screen.getByRole("button", { name: "Send message" }));
    await waitFor(() =>
      expect(screen.getByRole("alert")).toHaveTextContent("Can't reach the scheduling service."),
    );
  });

  it("closes on a press outside its panel", async () => {
    const user = userEvent.setup();
    renderAs("owner");
    await user.click(supportButton()!);
    expect(screen.getByRole("dialog", { name: "Contact support" })).toBeInTheDocument();
    await user.click(screen.getByLabelText("Subject"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await user.click(document.body);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("closes on Escape and gives the focus back to its button", async () => {
    const user = userEvent.setup();
    renderAs("owner");
    await user.click(supportButton()!);
    await user.click(screen.getByLabelText("Subject"));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(supportButton()).toHaveFocus();
  });
});
