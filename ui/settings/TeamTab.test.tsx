import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../core/frame/testing/renderRoute";
import SettingsPage from "./SettingsPage";
import { settingsService, signIn } from "./testing/settingsService";

afterEach(() => vi.unstubAllGlobals());

const team = [
  {
    id: "u-owner",
    full_name: "Olivia Park",
    email: "olivia@riverside.test",
    role: "owner",
    location_id: null,
    active: true,
  },
  {
    id: "u2",
    full_name: "Sam Reyes",
    email: "sam@riverside.test",
    role: "scheduler",
    location_id: "loc-1",
    active: true,
  },
  {
    id: "u3",
    full_name: "Omar Haddad",
    email: "omar@riverside.test",
    role: "office_user",
    location_id: null,
    active: false,
  },
];

const open = () => renderAt("/settings?tab=team", <SettingsPage />);

describe("the Team tab", () => {
  it("lists members with their scope, marks the owner's own row and filters by role and search", async () => {
    signIn("owner");
    settingsService({ "GET /api/users": team });
    const user = userEvent.setup();
    open();
    const sam = (await screen.findByText("Sam Reyes")).closest("tr")!;
    expect(within(sam).getByText("Riverside Clinic")).toBeInTheDocument();
    expect(within(sam).getByText("Scheduler")).toBeInTheDocument();
    expect(screen.getByText("(you)").closest("tr")).toHaveTextContent("Olivia Park");
    expect(screen.getByText("3 members")).toBeInTheDocument();

    await user.click(
      within(screen.getByRole("group", { name: "Filter by role" })).getByRole("button", {
        name: "Scheduler",
      }),
    );
    expect(screen.getByText("1 member")).toBeInTheDocument();
    await user.type(screen.getByLabelText("Search by name or email"), "olivia");
    expect(screen.getByText("No members match the filter")).toBeInTheDocument();
  });

  it("offers Deactivate to the owner on active members other than themselves, and asks first", async () => {
    signIn("owner");
    const service = settingsService({
      "GET /api/users": team,
      "POST /api/users/u2/deactivate": { status: 204 },
    });
    const user = userEvent.setup();
    open();
    await screen.findByText("Sam Reyes");
    expect(
      screen.getAllByRole("button", { name: /^Deactivate / }).map((b) => b.getAttribute("aria-label")),
    ).toEqual(["Deactivate Sam Reyes"]);
    await user.click(screen.getByRole("button", { name: "Deactivate Sam Reyes" }));
    const dialog = screen.getByRole("alertdialog", { name: "Deactivate account" });
    expect(dialog).toHaveTextContent(
      "Sam Reyes will no longer be able to log in. This can be reversed by updating the database directly.",
    );
    await user.click(within(dialog).getByRole("button", { name: "Deactivate" }));
    await waitFor(() => expect(service.calls("POST /api/users/u2/deactivate")).toHaveLength(1));
    await waitFor(() => expect(service.calls("GET /api/users").length).toBeGreaterThan(1));
  });

  it("shows a manager the list without Add member or Deactivate", async () => {
    signIn("manager", "u-manager");
    settingsService({ "GET /api/users": team });
    open();
    await screen.findByText("Sam Reyes");
    expect(screen.queryByRole("button", { name: "Add member" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Deactivate/ })).not.toBeInTheDocument();
  });

  it("creates an account, shows the credentials to share, and copies them", async () => {
    signIn("owner");
    const service = settingsService({ "GET /api/users": team, "POST /api/users": { status: 204 } });
    const user = userEvent.setup();
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    open();
    await user.click(await screen.findByRole("button", { name: "Add member" }));
    const create = screen.getByRole("button", { name: "Create account" });
    expect(create).toBeDisabled();
    await user.type(screen.getByLabelText("Full name"), "  Priya Shah ");
    await user.type(screen.getByLabelText("Email"), "priya@riverside.test");
    await user.type(screen.getByLabelText("Temporary password"), "Tulip-42-river");
    await user.selectOptions(screen.getByLabelText("Role"), "scheduler");
    await user.selectOptions(screen.getByLabelText(/Location scope/), "loc-1");
    await user.click(create);
    expect(await screen.findByText("Account created — share these credentials")).toBeInTheDocument();
    expect(service.calls("POST /api/users")[0].body).toEqual({
      org_id: "org-1",
      full_name: "Priya Shah",
      email: "priya@riverside.test",
      password: "Tulip-42-river",
      role: "scheduler",
      location_id: "loc-1",
    });
    expect(screen.queryByText("New team member")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("Email: priya@riverside.test\nPassword: Tulip-42-river");
    expect(await screen.findByText("Copied!")).toBeInTheDocument();
  });

  it("with no locations has no scope field, sends null, and keeps the form open with the service's refusal", async () => {
    signIn("owner");
    const service = settingsService({
      "GET /api/users": team,
      "GET /api/locations": [],
      "POST /api/users": { status: 409, body: { error: "An account with this email already exists" } },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Add member" }));
    expect(screen.queryByLabelText(/Location scope/)).not.toBeInTheDocument();
    await user.type(screen.getByLabelText("Full name"), "Sam Reyes");
    await user.type(screen.getByLabelText("Email"), "sam@riverside.test");
    await user.type(screen.getByLabelText("Temporary password"), "password1");
    await user.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("An account with this email already exists")).toBeInTheDocument();
    expect(service.calls("POST /api/users")[0].body).toMatchObject({ role: "manager", location_id: null });
    expect(screen.getByText("New team member")).toBeInTheDocument();
  });
});
