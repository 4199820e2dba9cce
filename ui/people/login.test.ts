import { describe, expect, it } from "vitest";
import { firstWord, loginProblem, loginSuccessText } from "./login";
import type { LoginMode } from "./types";

describe("loginProblem", () => {
  it.each<[string, LoginMode, string, string, string | null]>([
    [
      "a five-character password is refused",
      "create",
      "a@x.test",
      "12345",
      "Password must be at least 6 characters.",
    ],
    ["six characters pass", "create", "a@x.test", "123456", null],
    [
      "the password is checked before the e-mail",
      "create",
      "",
      "1",
      "Password must be at least 6 characters.",
    ],
    ["a blank e-mail in create mode", "create", "   ", "secret1", "Email is required."],
    ["invite asks for no password", "invite", "a@x.test", "", null],
    ["invite still needs an e-mail", "invite", "", "", "Email is required."],
    ["reset ignores the e-mail", "reset", "", "secret1", null],
    ["reset checks the password", "reset", "a@x.test", "abc", "Password must be at least 6 characters."],
    ["spaces count in a password, as typed", "reset", "", "      ", null],
  ])("%s", (_label, mode, email, password, expected) => {
    expect(loginProblem(mode, email, password)).toBe(expected);
  });
});

describe("login texts", () => {
  it("names the trimmed address in an invitation's success text", () => {
    expect(loginSuccessText("invite", "  ana@x.test ")).toBe(
      "Invitation sent to ana@x.test. They'll see it in their Rotaly app and can accept to join.",
    );
  });
  it.each([
    ["Ana María Ruiz", "Ana"],
    ["  Bo  ", "Bo"],
    ["", ""],
  ])("first word of %j", (name, expected) => {
    expect(firstWord(name)).toBe(expected);
  });
});
