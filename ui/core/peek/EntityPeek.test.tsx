import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Modal } from "../dialogs/Modal";
import { installFakeService, type FakeRoute } from "../frame/testing/fakeService";
import { sessionStore } from "../stores/sessionStore";
import { EntityPeek } from "./EntityPeek";
import { clearPeekSummaries } from "./summaries";

const summary = {
  full_name: "Ann Lee",
  active: true,
  is_clocked_in: true,
  employment_type: "part-time",
  phone: "+1 (555) 010-2030",
  email: "ann@x.test",
  skills: ["CPR", "Driving"],
  next_shift: null,
  upcoming_count: 1,
};

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

function setup(routes: Record<string, FakeRoute>, inDialog?: () => void) {
  sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t" });
  const service = installFakeService(routes);
  const peek = <EntityPeek kind="staff" id="ann" name="Ann Lee" />;
  render(
    <MemoryRouter initialEntries={["/schedule"]}>
      <Routes>
        <Route
          path="*"
          element={
            inDialog ? (
              <Modal title="Shift" onClose={inDialog}>
                {peek}
              </Modal>
            ) : (
              peek
            )
          }
        />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
  return { service, user: userEvent.setup() };
}

describe("EntityPeek", () => {
  beforeEach(() => clearPeekSummaries());
  afterEach(() => vi.unstubAllGlobals());

  it("opens a card on a plain click and asks the service once per person", async () => {
    const { service, user } = setup({ "GET /api/staff/ann/summary": summary });
    const link = screen.getByRole("link", { name: "Ann Lee" });
    expect(link).toHaveAttribute("href", "/staff/ann");
    expect(link).toHaveAttribute("aria-haspopup", "dialog");
    await user.click(link);
    const card = await screen.findByRole("dialog", { name: "Ann Lee details" });
    expect(link).toHaveAttribute("aria-expanded", "true");
    await waitFor(() => expect(card).toHaveTextContent("On site"));
    expect(card).toHaveTextContent("Part-Time");
    expect(card).toHaveTextContent("CPR, Driving");
    expect(card).toHaveTextContent("No upcoming shifts");
    expect(card).toHaveTextContent("1 shift in the next 7 days");
    expect(screen.getByTestId("where")).toHaveTextContent("/schedule");

    await user.click(link);
    expect(screen.queryByRole("dialog", { name: "Ann Lee details" })).not.toBeInTheDocument();
    await user.click(link);
    await screen.findByText("On site");
    expect(service.calls("GET /api/staff/ann/summary")).toHaveLength(1);

    await user.click(screen.getByRole("button", { name: "View full profile" }));
    expect(screen.getByTestId("where")).toHaveTextContent("/staff/ann");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("lets a Ctrl-click through as a link and shows no card", async () => {
    const { service } = setup({ "GET /api/staff/ann/summary": summary });
    const link = screen.getByRole("link", { name: "Ann Lee" });
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: true, button: 0 });
    link.dispatchEvent(event);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(service.requests).toHaveLength(0);
  });

  it("closes only the card on Escape inside a dialog, returning focus to the name", async () => {
    const onClose = vi.fn();
    const { user } = setup({ "GET /api/staff/ann/summary": summary }, onClose);
    const link = screen.getByRole("link", { name: "Ann Lee" });
    await user.click(link);
    await screen.findByRole("dialog", { name: "Ann Lee details" });
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Ann Lee details" })).not.toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(link).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("shows a failure and asks again on the next opening; a press outside closes the card", async () => {
    let calls = 0;
    const { user } = setup({
      "GET /api/staff/ann/summary": () =>
        ++calls === 1 ? { status: 500, body: { error: "Service down" } } : summary,
    });
    const link = screen.getByRole("link", { name: "Ann Lee" });
    await user.click(link);
    expect(await screen.findByRole("alert")).toHaveTextContent("Service down");
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await user.click(link);
    await screen.findByText("On site");
    expect(calls).toBe(2);
  });

  it("keeps the click from the surrounding element", async () => {
    const around = vi.fn();
    sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t" });
    installFakeService({ "GET /api/staff/ann/summary": summary });
    render(
      <MemoryRouter>
        <div onClick={around}>
          <EntityPeek kind="staff" id="ann" name="Ann Lee" />
        </div>
      </MemoryRouter>,
    );
    await userEvent.setup().click(screen.getByRole("link", { name: "Ann Lee" }));
    expect(around).not.toHaveBeenCalled();
  });
});
