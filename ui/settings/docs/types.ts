/** One row of the factor table: the effect text starts with "+", "−" (U+2212) or neither. */
export interface FactorRow {
  factor: string;
  effect: string;
  notes: string;
}

export type DocBlock =
  | { kind: "p"; text: string }
  | { kind: "list"; items: string[] }
  | { kind: "code"; text: string }
  | { kind: "table"; rows: FactorRow[] };

export interface DocSection {
  id: string;
  title: string;
  /** One sentence, shown under the title while the card is collapsed. */
  summary: string;
  body: DocBlock[];
}
