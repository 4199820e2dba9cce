/**
 * The text to show for a failure: an error's message when it has one, a
 * non-blank string as it is, else the screen's own fallback sentence.
 */
export function errorText(error: unknown, fallback: string): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    const { message } = error as { message: unknown };
    return typeof message === "string" && message !== "" ? message : fallback;
  }
  if (typeof error === "string" && error.trim() !== "") return error;
  return fallback;
}
