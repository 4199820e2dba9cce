import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeService, type FakeService } from "../frame/testing/fakeService";
import { renderAt } from "../frame/testing/renderRoute";
import ForgotPasswordPage from "./ForgotPasswordPage";

let service: FakeService;

beforeEach(() => {
  service = installFakeService({
    "POST /api/auth/request-password-reset": { status: 204 },
    "POST /api/auth/reset-password": { status: 204 },
  });
});

afterEach(() => vi.unstubAllGlobals());

async function requestCode() {
  const user = userEvent.setup();
  renderAt("/forgot-password", <ForgotPasswordPage />);
  expect(screen.getByLabelText("Email")).toHaveFocus();
  await user.type(screen.getByLabelText("Email"), "ada@example.com");
  await user.click(screen.getByRole("button", { name: "Send reset code" }));
  await screen.findByRole("heading", { name: "Check your email" });
  return user;
}

describe("password reset screen", () => {
  it("sends the code, then resets with the code and the new password and returns to sign-in", async () => {
    const user = await requestCode();
    expect(service.calls("POST /api/auth/request-password-reset")[0].body).toEqual({
      email: "ada@example.com",
    });
    expect(screen.getByText(/If an account exists for/)).toHaveTextContent(
      "If an account exists for ada@example.com, we've sent a 6-digit reset code. Enter it below with your new password.",
    );
    expect(screen.getByText("Resend in 60s")).toBeInTheDocument();
    const password = screen.getByLabelText("New password");
    expect(password).toHaveAttribute("minLength", "6");
    fireEvent.change(screen.getByLabelText("Reset code"), { target: { value: "98-76 54" } });
    await user.type(password, "fresh1");
    await user.click(screen.getByRole("button", { name: "Reset password" }));
    await waitFor(() => expect(screen.getByTestId("location")).toHaveTextContent("/login"));
    expect(service.calls("POST /api/auth/reset-password")[0].body).toEqual({
      email: "ada@example.com",
      code: "987654",
      new_password: "fresh1",
    });
  });

  it("keeps Reset password disabled until six digits are entered", async () => {
    const user = await requestCode();
    await user.type(screen.getByLabelText("Reset code"), "12345");
    expect(screen.getByRole("button", { name: "Reset password" })).toBeDisabled();
    await user.type(screen.getByLabelText("Reset code"), "6");
    expect(screen.getByRole("button", { name: "Reset password" })).toBeEnabled();
  });

  it.each([
    ["request", "POST /api/auth/request-password-reset", "Too many requests"],
    ["reset", "POST /api/auth/reset-password", "Invalid or expired code"],
  ])("shows the service's text when the %s fails", async (step, route, text) => {
    if (step === "reset") {
      const user = await requestCode();
      service.on(route, { status: 400, body: { error: text } });
      await user.type(screen.getByLabelText("Reset code"), "123456");
      await user.type(screen.getByLabelText("New password"), "fresh1");
      await user.click(screen.getByRole("button", { name: "Reset password" }));
    } else {
      service.on(route, { status: 429, body: { error: text } });
      const user = userEvent.setup();
      renderAt("/forgot-password", <ForgotPasswordPage />);
      await user.type(screen.getByLabelText("Email"), "ada@example.com");
      await user.click(screen.getByRole("button", { name: "Send reset code" }));
    }
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
  });
});
