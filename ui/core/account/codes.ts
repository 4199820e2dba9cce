export const CODE_LENGTH = 6;

/** What a code field keeps of whatever was typed or pasted: its digits, at most six. */
export function codeDigits(input: string): string {
  return input.replace(/\D/g, "").slice(0, CODE_LENGTH);
}

export function isCompleteCode(code: string): boolean {
  return /^\d{6}$/.test(code);
}
