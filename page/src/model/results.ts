// Reading a solver's answer into what the results view shows: the `{key} = {value}`
// rows of its output, the headline figures, and the reason of a failed run.

import type { TemplateField } from "./template";

export interface OutputRow {
  key: string;
  value: string;
}

export interface Tile {
  caption: string;
  key: string;
  /** The amount as printed, with thousands separators. */
  amount: string;
}

export interface SolverReason {
  /** The solver's own line, trimmed. */
  line: string;
  /** Keys the line names, the likeliest place of the fault first. */
  keys: string[];
}

const ROW = /^\s*([A-Za-z][\w?#+/&.-]*:?)\s*=\s*(.*?)\s*$/;

/** Every `{key} = {value}` line of an output, in order; headings and other lines are left out. */
export function outputRows(text: string): OutputRow[] {
  const rows: OutputRow[] = [];
  for (const line of text.split("\n")) {
    const match = ROW.exec(line);
    if (match) rows.push({ key: match[1], value: match[2] });
  }
  return rows;
}

/** Value of each key's first row. */
export function valuesByKey(rows: readonly OutputRow[]): Map<string, string> {
  const values = new Map<string, string>();
  for (const row of rows) if (!values.has(row.key)) values.set(row.key, row.value);
  return values;
}

/** Rows whose key, description or value holds the search text (trimmed, any case). */
export function filterRows(rows: readonly OutputRow[], search: string, describe: (key: string) => string): OutputRow[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return rows as OutputRow[];
  return rows.filter((row) => `${row.key} ${describe(row.key)} ${row.value}`.toLowerCase().includes(needle));
}

const AMOUNT = /^([+-]?)\$?(\d[\d,]*)(\.\d*)?$/;

/** The leading amount of a value with thousands separators; null when the value starts with no amount. */
export function groupedAmount(value: string): string | null {
  const match = AMOUNT.exec(value.split(/\s/)[0]);
  if (!match) return null;
  const whole = match[2].replace(/,/g, "").replace(/\B(?=(\d{3})+$)/g, ",");
  return match[1] + whole + (match[3] ?? "");
}

export const TILE_CAPTIONS = ["Refund", "Amount owed", "Total tax", "Adjusted gross income", "Taxable income"];

// The line of each headline figure on a form's output, in the order of
// TILE_CAPTIONS ("-" where the form has no such line): the refund is the amount
// overpaid. Forms missing here have no headline figures.
const TILE_LINES: Record<string, string> = {
  "us-1040": "L34 L37 L24 L11 L15",
  "ca-540": "L97 L111 L64 L17 L19",
};

/** The headline figures that a form's output holds, in caption order. */
export function resultTiles(formId: string, rows: readonly OutputRow[]): Tile[] {
  const lines = TILE_LINES[formId]?.split(" ") ?? [];
  const values = valuesByKey(rows);
  const tiles: Tile[] = [];
  lines.forEach((key, index) => {
    const amount = groupedAmount(values.get(key) ?? "");
    if (amount !== null) tiles.push({ caption: TILE_CAPTIONS[index], key, amount });
  });
  return tiles;
}

const PROBLEM = /error|warning|\bbad\b|expecting|invalid|not an amount/i;
const KEY = "([A-Za-z][^\\s'{;]*)";
const FOUND = new RegExp(`Found '${KEY}' when expecting '${KEY}'`);
const READING = new RegExp(`reading '?${KEY}`);

/** The first line of the texts that names an error or warning, with the keys it names. */
export function solverReason(...texts: string[]): SolverReason | null {
  for (const text of texts) {
    for (const raw of text.split("\n")) {
      const line = raw.trim();
      if (!PROBLEM.test(line)) continue;
      const found = FOUND.exec(line);
      const reading = READING.exec(line);
      return { line, keys: found ? [found[1], found[2]] : reading ? [reading[1]] : [] };
    }
  }
  return null;
}

/** The banner text of a run that did not complete, with the solver's reason when it gives one. */
export function runFailureText(status: number | null, stdout: string, stderr: string): string {
  const reason = solverReason(stdout, stderr);
  return `Solver exited with status ${status ?? "unknown"}.${reason ? ` ${reason.line}` : ""}`;
}

const lines = (text: string | null) => (text ?? "").replace(/[ \t\r]+$/gm, "").trim();

/** Whether standard output is only a copy of the output file (line ends and trailing spaces aside). */
export function repeatsOutput(stdout: string, outputText: string | null): boolean {
  return lines(stdout) === lines(outputText);
}

const bare = (key: string) => key.replace(/:$/, "");

/** Looks up a key's description among a template's fields: its `description` when it has one, else its comment. */
export function keyDescriptions(fields: readonly TemplateField[]): (key: string) => string {
  const texts = new Map<string, string>();
  for (const field of fields) {
    const key = bare(field.key);
    if (!texts.has(key)) texts.set(key, (field as { description?: string }).description ?? field.comment);
  }
  return (key) => texts.get(bare(key)) ?? "";
}

/** The first field that has one of the keys, trying the keys in order. */
export function fieldNamed(fields: readonly TemplateField[], keys: readonly string[]): TemplateField | undefined {
  for (const key of keys) {
    const field = fields.find((candidate) => bare(candidate.key) === bare(key));
    if (field) return field;
  }
  return undefined;
}
