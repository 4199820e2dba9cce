// The service's JSON Web Tokens carry the organisation in an `org_id` claim.
// Registration and verification answers do not repeat it, so it is read from
// the token's payload. Nothing here trusts the token: the service verifies it.

function decodeBase64Url(segment: string): string {
  const base64 = segment.replace(/-/g, "+").replace(/_/g, "/");
  const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

/** The `org_id` claim of a JSON Web Token, or null when it cannot be read. */
export function orgIdFromToken(token: string): string | null {
  const payload = token.split(".")[1];
  if (!payload) return null;
  try {
    const claims: unknown = JSON.parse(decodeBase64Url(payload));
    if (claims && typeof claims === "object" && "org_id" in claims) {
      const orgId = (claims as { org_id: unknown }).org_id;
      if (typeof orgId === "string") return orgId;
      if (typeof orgId === "number") return String(orgId);
    }
  } catch {
    // A malformed token simply has no organisation we can read.
  }
  return null;
}
