import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sessionStore } from "../stores/sessionStore";
import { installFakeService, type FakeService } from "../frame/testing/fakeService";
import { ProfileMenu } from "./ProfileMenu";

let service: FakeService;

beforeEach(() => {
  sessionStore.getState().setAuth(null, "u1", "Ada Lane", "scheduler", "o1");
  service = installFakeService({
    "GET /api/profile": { full_name: "Ada Lane", email: "ada@example.com", role: "scheduler" },
    "PUT /api/profile": (request) => ({
      full_name: "Ada Lane",
      email: "ada@example.com",
      ...(request.body as object),
    }),
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  sessionStore.getState().logout();
});

async function openProfile() {
  const user = userEvent.setup();
  render(<ProfileMenu />);
  await user.click(screen.getByRole("button", { name: "Ada Lane" }));
  await screen.findByLabelText("Full name");
  return user;
}

const save = () => screen.getByRole("button", { name: "Save changes" });
const puts = () => service.calls("PUT /api/profile");

describe("ProfileMenu", () => {
  it("shows the initials with the name as title, or a person icon titled My profile", () => {
    const { unmount } = render(<ProfileMenu />);
    expect(screen.getByRole("button", { name: "Ada Lane" })).toHaveTextContent("AL");
    unmount();
    sessionStore.getState().logout();
    render(<ProfileMenu />);
    const button = screen.getByRole("button", { name: "My profile" });
    expect(button.textContent).toBe("");
    expect(button.querySelector("svg")).not.toBeNull();
  });

  it("shows the loaded profile with the role's label", async () => {
    await openProfile();
    expect(screen.getByLabelText("Full name")).toHaveValue("Ada Lane");
    expect(screen.getByLabelText("Email")).toHaveValue("ada@example.com");
    expect(screen.getByText("Scheduler")).toBeInTheDocument();
    expect(save()).toBeDisabled();
  });

  it("counts a letter-case change of the e-mail as no change and sends nothing", async () => {
    const user = await openProfile();
    await user.clear(screen.getByLabelText("Email"));
    await user.type(screen.getByLabelText("Email"), "ADA@Example.COM");
    expect(save()).toBeDisabled();
    await user.type(screen.getByLabelText("Email"), "{Enter}");
    expect(puts()).toHaveLength(0);
  });

  it("keeps Save disabled when the password section is open but empty", async () => {
    const user = await openProfile();
    await user.click(screen.getByRole("button", { name: "Change password" }));
    expect(screen.getByPlaceholderText("New password (min 8 chars)")).toBeInTheDocument();
    expect(save()).toBeDisabled();
    await user.type(screen.getByPlaceholderText("Current password"), "old-secret");
    expect(save()).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "Cancel password change" }));
    expect(save()).toBeDisabled();
  });

  it("sends only the changed name and puts it in the session, also without a token", async () => {
    const user = await openProfile();
    await user.clear(screen.getByLabelText("Full name"));
    await user.type(screen.getByLabelText("Full name"), "  Ada King ");
    await user.click(save());
    expect(await screen.findByText("Profile updated")).toBeInTheDocument();
    expect(puts()[0].body).toEqual({ full_name: "Ada King" });
    expect(sessionStore.getState().fullName).toBe("Ada King");
    expect(screen.getByRole("button", { name: "Ada King" })).toHaveTextContent("AK");
  });

  it("sends both passwords as typed and closes the section on success", async () => {
    const user = await openProfile();
    await user.click(screen.getByRole("button", { name: "Change password" }));
    await user.type(screen.getByPlaceholderText("Current password"), "old-secret");
    await user.type(screen.getByPlaceholderText("New password (min 8 chars)"), "new-secret-1");
    await user.click(save());
    await screen.findByText("Profile updated");
    expect(puts()[0].body).toEqual({ current_password: "old-secret", new_password: "new-secret-1" });
    expect(screen.queryByPlaceholderText("Current password")).not.toBeInTheDocument();
  });

  it("shows a refused save as the error's string form and keeps the fields", async () => {
    service.on("PUT /api/profile", { status: 400, body: { error: "Current password is incorrect" } });
    const user = await openProfile();
    await user.click(screen.getByRole("button", { name: "Change password" }));
    await user.type(screen.getByPlaceholderText("Current password"), "wrong");
    await user.type(screen.getByPlaceholderText("New password (min 8 chars)"), "new-secret-1");
    await user.click(save());
    expect(await screen.findByRole("alert")).toHaveTextContent("Error: Current password is incorrect");
    expect(screen.getByPlaceholderText("Current password")).toHaveValue("wrong");
  });

  it("shows a failed load as text beginning with Error and a colon", async () => {
    service.on("GET /api/profile", { status: 500 });
    const user = userEvent.setup();
    render(<ProfileMenu />);
    await user.click(screen.getByRole("button", { name: "Ada Lane" }));
    await waitFor(() =>
      expect(screen.getByRole("alert")).toHaveTextContent(/^Error: Request failed \(500\)$/),
    );
    expect(screen.queryByLabelText("Full name")).not.toBeInTheDocument();
  });
});
