import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sessionStore } from "../stores/sessionStore";
import { installFakeService, type FakeAnswer, type FakeService } from "../frame/testing/fakeService";
import { renderAt } from "../frame/testing/renderRoute";
import LoginPage from "./LoginPage";

let service: FakeService;

beforeEach(() => {
  sessionStore.getState().logout();
  service = installFakeService({ "GET /api/permissions/me": ["shifts.edit", "reports.view"] });
});

afterEach(() => vi.unstubAllGlobals());

async function signIn(email = "ada@example.com", password = "secret-pass") {
  const user = userEvent.setup();
  renderAt("/login", <LoginPage />);
  await user.type(screen.getByLabelText("Email"), email);
  await user.type(screen.getByLabelText("Password"), password);
  await user.click(screen.getByRole("button", { name: "Sign in" }));
  return user;
}

const answer = (role: string) => ({
  token: "header.payload.sig",
  user_id: "u1",
  full_name: "Ada Lane",
  role,
  org_id: "o1",
});

describe("sign-in screen", () => {
  it.each([
    ["scheduler", "/schedule"],
    ["manager", "/dashboard"],
    ["owner", "/dashboard"],
    ["office_user", "/dashboard"],
  ])("signs a %s in, loads the permissions and lands on %s", async (role, home) => {
    service.on("POST /api/auth/desktop-login", answer(role));
    await signIn();
    await waitFor(() => expect(screen.getByTestId("location")).toHaveTextContent(home));
    expect(service.calls("POST /api/auth/desktop-login")[0].body).toEqual({
      email: "ada@example.com",
      password: "secret-pass",
    });
    const session = sessionStore.getState();
    expect(session).toMatchObject({
      status: "authed",
      userId: "u1",
      fullName: "Ada Lane",
      role,
      orgId: "o1",
    });
    expect(session.permissions).toEqual(["shifts.edit", "reports.view"]);
  });

  it("drops the token in a browser, which relies on its session cookie", async () => {
    service.on("POST /api/auth/desktop-login", answer("manager"));
    await signIn();
    await waitFor(() => expect(sessionStore.getState().status).toBe("authed"));
    expect(sessionStore.getState().token).toBeNull();
  });

  it("shows 'Signing in…' on a disabled button while waiting", async () => {
    let release: (value: FakeAnswer) => void = () => {};
    service.on("POST /api/auth/desktop-login", () => new Promise((resolve) => (release = resolve)));
    await signIn();
    expect(screen.getByRole("button", { name: "Signing in…" })).toBeDisabled();
    release({ status: 401, body: { error: "Invalid email or password" } });
    expect(await screen.findByRole("alert")).toHaveTextContent("Invalid email or password");
    expect(screen.getByRole("button", { name: "Sign in" })).toBeEnabled();
    expect(screen.getByLabelText("Email")).toHaveValue("ada@example.com");
    expect(sessionStore.getState().status).toBe("anon");
  });

  it.each([["Please verify your email before signing in"], ["PLEASE VERIFY YOUR EMAIL"]])(
    "offers the verification link for %j with the address encoded",
    async (text) => {
      service.on("POST /api/auth/desktop-login", { status: 403, body: { error: text } });
      await signIn("ada+ops@example.com");
      const link = await screen.findByRole("link", { name: "Enter verification code" });
      expect(link).toHaveAttribute("href", "/signup?verify=ada%2Bops%40example.com");
      expect(screen.getByRole("alert")).toHaveTextContent(text);
    },
  );

  it("offers no verification link for other failures", async () => {
    service.on("POST /api/auth/desktop-login", { status: 500 });
    await signIn();
    expect(await screen.findByRole("alert")).toHaveTextContent("Request failed (500)");
    expect(screen.queryByRole("link", { name: "Enter verification code" })).not.toBeInTheDocument();
  });

  it("switches the password between hidden and plain text", async () => {
    const user = userEvent.setup();
    renderAt("/login", <LoginPage />);
    const password = screen.getByLabelText("Password");
    expect(password).toHaveAttribute("type", "password");
    await user.click(screen.getByRole("button", { name: "Show password" }));
    expect(password).toHaveAttribute("type", "text");
    await user.click(screen.getByRole("button", { name: "Hide password" }));
    expect(password).toHaveAttribute("type", "password");
  });

  it("links to password reset and sign-up", () => {
    renderAt("/login", <LoginPage />);
    expect(screen.getByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Forgot password?" })).toHaveAttribute(
      "href",
      "/forgot-password",
    );
    expect(screen.getByRole("link", { name: "Create an account" })).toHaveAttribute("href", "/signup");
  });
});
