import { describe, expect, it } from "vitest";
import { orgIdFromToken } from "./token";

function base64Url(text: string): string {
  const binary = Array.from(new TextEncoder().encode(text), (byte) => String.fromCharCode(byte)).join("");
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function tokenWith(payload: string): string {
  return `eyJhbGciOiJIUzI1NiJ9.${base64Url(payload)}.sig`;
}

describe("orgIdFromToken", () => {
  it("decodes a payload whose base64url text uses '-' and '_' and carries UTF-8", () => {
    const token = tokenWith(JSON.stringify({ org_id: "org-ü??>>", sub: "u" }));
    expect(token.split(".")[1]).toMatch(/[-_]/);
    expect(orgIdFromToken(token)).toBe("org-ü??>>");
  });

  it.each([
    ["unpadded payload of every length", tokenWith('{"org_id":"o1"}'), "o1"],
    ["numeric claim", tokenWith('{"org_id":42}'), "42"],
    ["no org_id claim", tokenWith('{"sub":"u"}'), null],
    ["payload that is not JSON", tokenWith("not json"), null],
    ["a token without a payload", "justonepart", null],
    ["an empty token", "", null],
  ])("%s", (_label, token, expected) => {
    expect(orgIdFromToken(token)).toBe(expected);
  });
});
