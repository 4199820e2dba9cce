import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sessionStore } from "../stores/sessionStore";
import { fakeToken, installFakeService, type FakeService } from "../frame/testing/fakeService";
import { renderAt } from "../frame/testing/renderRoute";
import SignupPage from "./SignupPage";

let service: FakeService;
const token = fakeToken({ sub: "u9", org_id: "org-7" });

beforeEach(() => {
  sessionStore.getState().logout();
  service = installFakeService({ "GET /api/permissions/me": ["shifts.edit"] });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function register(user = userEvent.setup()) {
  renderAt("/signup", <SignupPage />);
  await user.type(screen.getByLabelText("Organisation name"), "Harbour Care");
  await user.type(screen.getByLabelText("Your name"), "Ada Lane");
  await user.type(screen.getByLabelText("Email"), "ada@example.com");
  await user.type(screen.getByLabelText("Password"), "long-enough");
  await user.click(screen.getByRole("button", { name: "Create account" }));
  return user;
}

const verified = { token, user_id: "u9", full_name: "Ada Lane", role: "owner" };

describe("sign-up screen", () => {
  it("asks for at least 8 password characters", () => {
    renderAt("/signup", <SignupPage />);
    expect(screen.getByLabelText("Password")).toHaveAttribute("minLength", "8");
    expect(screen.getByLabelText("Password")).toHaveAttribute("placeholder", "At least 8 characters");
  });

  it("moves to the verify step and stays signed out when verification is required, even with a token", async () => {
    service.on("POST /api/auth/register-org", { ...verified, requires_verification: true });
    await register();
    expect(await screen.findByRole("heading", { name: "Check your email" })).toBeInTheDocument();
    expect(service.calls("POST /api/auth/register-org")[0].body).toEqual({
      org_name: "Harbour Care",
      full_name: "Ada Lane",
      email: "ada@example.com",
      password: "long-enough",
    });
    expect(screen.getByText(/We sent a 6-digit verification code to/)).toHaveTextContent(
      "We sent a 6-digit verification code to ada@example.com. Enter it below to activate your account.",
    );
    expect(screen.getByText("Resend in 60s")).toBeInTheDocument();
    expect(sessionStore.getState().status).toBe("anon");
    expect(sessionStore.getState().token).toBeNull();
  });

  it("signs in at once when the answer has a token and no verification, reading the organisation from it", async () => {
    service.on("POST /api/auth/register-org", verified);
    await register();
    await waitFor(() => expect(screen.getByTestId("location")).toHaveTextContent("/dashboard"));
    expect(sessionStore.getState()).toMatchObject({ status: "authed", orgId: "org-7", role: "owner", token });
    expect(sessionStore.getState().permissions).toEqual(["shifts.edit"]);
  });

  it("shows the service's refusal on the form", async () => {
    service.on("POST /api/auth/register-org", {
      status: 409,
      body: { error: "That email is already registered" },
    });
    await register();
    expect(await screen.findByRole("alert")).toHaveTextContent("That email is already registered");
    expect(screen.getByLabelText("Organisation name")).toHaveValue("Harbour Care");
  });

  it("keeps only the digits of a pasted code and enables Verify at six", async () => {
    const user = userEvent.setup();
    renderAt("/signup?verify=ada%2Bops%40example.com", <SignupPage />);
    const field = screen.getByLabelText("Verification code");
    expect(field).toHaveFocus();
    const verify = screen.getByRole("button", { name: "Verify email" });
    await user.type(field, "12a3");
    expect(field).toHaveValue("123");
    expect(verify).toBeDisabled();
    fireEvent.change(field, { target: { value: "12 34-56" } });
    expect(field).toHaveValue("123456");
    expect(verify).toBeEnabled();
    fireEvent.change(field, { target: { value: "1234567890" } });
    expect(field).toHaveValue("123456");
  });

  it("verifies the address from the link and finishes the sign-in with the organisation from the token", async () => {
    service.on("POST /api/auth/verify-email", verified);
    const user = userEvent.setup();
    renderAt("/signup?verify=ada%2Bops%40example.com", <SignupPage />);
    expect(screen.getByText(/We sent a 6-digit/)).toHaveTextContent("ada+ops@example.com");
    // Arriving through the link starts without a countdown.
    expect(screen.getByRole("button", { name: "Resend code" })).toBeInTheDocument();
    await user.type(screen.getByLabelText("Verification code"), "654321");
    await user.click(screen.getByRole("button", { name: "Verify email" }));
    await waitFor(() => expect(screen.getByTestId("location")).toHaveTextContent("/dashboard"));
    expect(service.calls("POST /api/auth/verify-email")[0].body).toEqual({
      email: "ada+ops@example.com",
      code: "654321",
    });
    expect(sessionStore.getState()).toMatchObject({ status: "authed", userId: "u9", orgId: "org-7" });
  });

  it("shows a wrong code's refusal and keeps the code", async () => {
    service.on("POST /api/auth/verify-email", { status: 400, body: { error: "Invalid or expired code" } });
    const user = userEvent.setup();
    renderAt("/signup?verify=a%40b.test", <SignupPage />);
    await user.type(screen.getByLabelText("Verification code"), "111111");
    await user.click(screen.getByRole("button", { name: "Verify email" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Invalid or expired code");
    expect(screen.getByLabelText("Verification code")).toHaveValue("111111");
  });

  it("counts down before a resend, resends, and restarts the countdown", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    service.on("POST /api/auth/register-org", { ...verified, token: undefined });
    service.on("POST /api/auth/resend-verification", { status: 204 });
    const user = await register(userEvent.setup({ advanceTimers: vi.advanceTimersByTime }));
    expect(await screen.findByText("Resend in 60s")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1000));
    expect(screen.getByText("Resend in 59s")).toBeInTheDocument();
    for (let second = 0; second < 59; second++) await act(async () => vi.advanceTimersByTime(1000));
    await user.click(screen.getByRole("button", { name: "Resend code" }));
    expect(await screen.findByRole("status")).toHaveTextContent(
      "A new code is on its way. Check your inbox.",
    );
    expect(service.calls("POST /api/auth/resend-verification")[0].body).toEqual({ email: "ada@example.com" });
    expect(screen.getByText("Resend in 60s")).toBeInTheDocument();
  });

  it("shows its own text when a resend fails, not the service's", async () => {
    service.on("POST /api/auth/resend-verification", { status: 429, body: { error: "slow down" } });
    const user = userEvent.setup();
    renderAt("/signup?verify=a%40b.test", <SignupPage />);
    await user.click(screen.getByRole("button", { name: "Resend code" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Could not resend the code. Please try again.",
    );
    expect(screen.getByRole("button", { name: "Resend code" })).toBeInTheDocument();
  });
});
