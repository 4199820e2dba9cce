import { describe, expect, it } from "vitest";

describe("test environment", () => {
  it("offers a DOM with local storage", () => {
    localStorage.setItem("k", "v");
    expect(localStorage.getItem("k")).toBe("v");
  });
});
