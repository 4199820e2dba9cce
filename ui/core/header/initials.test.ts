import { describe, expect, it } from "vitest";
import { initialsOf } from "./initials";
import { hasProfileChanges, profileUpdateBody, type ProfileForm } from "./profileChanges";

describe("initialsOf", () => {
  it.each([
    ["first and last word", "Ada Mary Lane", "AL"],
    ["two words in lower case", "ada lane", "AL"],
    ["surrounding and inner spaces", "  Ada   Lane  ", "AL"],
    ["a single word gives its first two letters", "madonna", "MA"],
    ["a one-letter name", "Q", "Q"],
    ["a blank name", "   ", ""],
  ])("%s", (_label, name, expected) => {
    expect(initialsOf(name)).toBe(expected);
  });
});

describe("profile changes", () => {
  const profile = { full_name: "Ada Lane", email: "ada@example.com" };
  const form = (changes: Partial<ProfileForm>): ProfileForm => ({
    fullName: "Ada Lane",
    email: "ada@example.com",
    passwordOpen: false,
    currentPassword: "",
    newPassword: "",
    ...changes,
  });

  it.each([
    ["nothing edited", form({}), {}],
    ["the e-mail's letter case only", form({ email: "  ADA@Example.com " }), {}],
    ["spaces around the name only", form({ fullName: " Ada Lane  " }), {}],
    ["the password section opened but empty", form({ passwordOpen: true }), {}],
    ["password typed but the section closed", form({ currentPassword: "old-secret" }), {}],
    ["a new name, trimmed", form({ fullName: " Ada King " }), { full_name: "Ada King" }],
    [
      "a new e-mail keeps the case as typed",
      form({ email: " Ada@New.example " }),
      { email: "Ada@New.example" },
    ],
    [
      "one password field typed sends both as typed",
      form({ passwordOpen: true, newPassword: " new-secret " }),
      { current_password: "", new_password: " new-secret " },
    ],
  ])("%s", (_label, edited, body) => {
    expect(profileUpdateBody(edited, profile)).toEqual(body);
    expect(hasProfileChanges(edited, profile)).toBe(Object.keys(body).length > 0);
  });
});
