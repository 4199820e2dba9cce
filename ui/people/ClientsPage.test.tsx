import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeService } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import ClientsPage from "./ClientsPage";

const client = (id: string, full_name: string, patch: object = {}) => ({
  id,
  full_name,
  email: null,
  phone: null,
  address: null,
  notes: null,
  active: true,
  ...patch,
});

describe("ClientsPage", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("finds a client by part of their street, and adds a new one without its rates", async () => {
    // Clients are open to every user who can reach the screen; the service applies the permission.
    sessionStore.setState({ orgId: "org-1", role: "office_user", permissions: null, token: "t" });
    const service = installFakeService({
      "GET /api/clients": [
        client("a", "Ada Home", { address: "12 Elm Street", notes: "Key under the mat" }),
        client("b", "Ben Cole", { email: "ben@x.test", phone: "0700 900" }),
        client("c", "Cy Old", { active: false }),
      ],
      "GET /api/service-types": [],
      "POST /api/clients": { status: 403, body: { error: "Not allowed to manage clients" } },
    });
    renderAt("/clients", <ClientsPage />);
    const user = userEvent.setup();
    await screen.findByText("Ada Home");
    expect(screen.getByText("2 clients")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: /Ada Home/ })).toHaveAttribute("href", "/clients/a");

    await user.type(screen.getByRole("searchbox"), "elm str");
    expect(screen.getByText("1 client")).toBeInTheDocument();
    await user.type(screen.getByRole("searchbox"), "xyz");
    expect(screen.getByText("No clients found")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(screen.getByText("2 clients")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Add Client" }));
    const dialog = screen.getByRole("dialog", { name: "Add client" });
    expect(within(dialog).getByRole("tab", { name: "Rates" })).toHaveAttribute(
      "title",
      "Save the client first, then set their billing rates",
    );
    await user.type(within(dialog).getByLabelText(/Full name/), "Dee Marsh");
    await user.type(within(dialog).getByLabelText("Address"), "4 Quarry Lane");
    await user.click(within(dialog).getByRole("button", { name: "Add client" }));
    await waitFor(() =>
      expect(within(dialog).getByRole("alert")).toHaveTextContent("Not allowed to manage clients"),
    );
    expect(service.calls("POST /api/clients")[0].body).toEqual({
      org_id: "org-1",
      full_name: "Dee Marsh",
      address: "4 Quarry Lane",
    });
  });
});
