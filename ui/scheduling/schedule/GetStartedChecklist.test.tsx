import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { featureFlags } from "../../core/reference";
import { sessionStore } from "../../core/stores/sessionStore";
import { fakeService } from "../testing/fakeService";
import { GetStartedChecklist } from "./GetStartedChecklist";

const status = (patch: Record<string, boolean>) => ({
  has_location: true,
  has_service_type: true,
  has_staff: true,
  has_client: false,
  has_shift: false,
  has_team_member: false,
  has_permission_override: false,
  ...patch,
});

function show(answer: object, role = "owner") {
  sessionStore.setState({ orgId: "org-9", role, permissions: null });
  const service = fakeService({ "GET /api/onboarding/status": answer });
  const onNewShift = vi.fn();
  render(
    <MemoryRouter>
      <GetStartedChecklist refresh={0} onNewShift={onNewShift} />
    </MemoryRouter>,
  );
  return { service, onNewShift, user: userEvent.setup() };
}

describe("GetStartedChecklist", () => {
  beforeEach(() => featureFlags.setState({ clientsEnabled: true }));
  afterEach(() => vi.unstubAllGlobals());

  it("counts done steps, opens the new-shift dialog and stays dismissed for this organisation", async () => {
    const { onNewShift, user } = show(status({}));
    expect(await screen.findByText(/3 of 5 steps done/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Add a location/ })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: /Schedule your first shift/ }));
    expect(onNewShift).toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: /^Dismiss/ }));
    expect(localStorage.getItem("rotaly-get-started-dismissed:org-9")).toBe("1");
    expect(screen.queryByText(/steps done/)).toBeNull();
  });

  it.each([
    ["with client tracking off and the other four steps done", false, status({ has_shift: true }), false],
    ["with client tracking off, the client step is left out", false, status({}), true],
  ])("%s", async (_label, clients, answer, shown) => {
    featureFlags.setState({ clientsEnabled: clients });
    const { service } = show(answer);
    await vi.waitFor(() => expect(service.requests).toHaveLength(1));
    if (shown) expect(await screen.findByText(/3 of 4 steps done/)).toBeInTheDocument();
    else {
      await new Promise((r) => setTimeout(r, 20)); // let the answer land
      expect(screen.queryByText(/steps done/)).toBeNull();
    }
  });

  it("is never shown to anyone but the owner", async () => {
    const { service } = show(status({}), "manager");
    await new Promise((r) => setTimeout(r, 20));
    expect(service.requests).toHaveLength(0);
    expect(screen.queryByText(/steps done/)).toBeNull();
  });
});
