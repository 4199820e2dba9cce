// CSV files built in the program: every cell quoted, inner quotes doubled, rows split by a line
// feed, no line feed after the last row and no byte-order mark.

/** A cell value: a missing one becomes an empty cell. */
export type CsvValue = string | number | null | undefined;

const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;
const FORMULA_START = /^[=+\-@\t\r]/;

/**
 * A text a spreadsheet would read as a formula gets a leading apostrophe, so opening an export
 * never runs what somebody typed into a name. Plain numbers ("+2", "-1.5") stay as they are.
 */
export function neutraliseFormula(text: string): string {
  if (!FORMULA_START.test(text) || PLAIN_NUMBER.test(text)) return text;
  return `'${text}`;
}

export function csvCell(value: CsvValue): string {
  const text = value === null || value === undefined ? "" : neutraliseFormula(String(value));
  return `"${text.replace(/"/g, '""')}"`;
}

/** The file's text: the header row, then one line per row. */
export function csvText(header: readonly string[], rows: readonly (readonly CsvValue[])[]): string {
  return [header, ...rows].map((row) => row.map(csvCell).join(",")).join("\n");
}
