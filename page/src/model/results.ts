// Reading a solver's answer into what the results view shows: the `{key} = {value}`
// rows of its output with their own words, the summary figures, and the reason of
// a failed run.

import type { ResultLine, ResultPart } from "./catalogue";
import { amountsTotal } from "./entries";
import type { TemplateField } from "./template";

export interface OutputRow {
  key: string;
  /** The value as printed, without the line's own words. */
  value: string;
  /** The words the solver prints after an amount to say what the line is ("Taxable Income"); "" when none. */
  words: string;
  /** For a marked check box, the sentences printed on the lines right after it ("You MUST file Form 2210."). */
  after?: string;
}

export interface SummaryTile {
  caption: string;
  /** The line the figure comes from ("L35a"), or the two it is figured from ("L97 − L115"). */
  key: string;
  /** The amount as printed, with thousands separators. */
  amount: string;
  /** The output's own words on that line; "" when it prints none. */
  words: string;
  /** Not known for sure to be what the caption says. */
  uncertain: boolean;
  /** Why an uncertain figure is uncertain; "" otherwise. */
  note: string;
  /** The other form and line that take the figure; "" when not said. */
  goesTo: string;
  part: ResultPart | null;
}

export interface SolverReason {
  /** The solver's own line, trimmed. */
  line: string;
  /** Keys the line names, the likeliest place of the fault first. */
  keys: string[];
}

const ROW = /^\s*([A-Za-z][\w?#+/&.-]*:?)\s*=\s*(.*?)\s*$/;
// A value line without "=" ("SecA_10a 261.00", "CkL9Yes X"): a code, then an amount or a check mark.
const BARE_ROW = /^\s*([A-Za-z][\w?#+/&.-]*)\s+(\S.*?)\s*$/;
// A code holds a digit or "_" ("L9", "SecA_10a"): prose ("Line 4 or Line 7 less than $1,000.") starts with a word.
const CODE = /[\d_]/;
// An amount, then words that start with a letter or "(" and whose first word holds
// no digit: a record list echoed on one line goes on with dates and amounts instead.
const OWN_WORDS = /^(\S+)\s+([A-Za-z(][^\s\d]*(?:\s.*)?)$/;

/** A value line: `{key} = {value}`, or `{key} {value}` where the value is an amount or a check mark; null for any other line. */
function valueLine(line: string): [key: string, value: string] | null {
  const match = ROW.exec(line);
  if (match) return [match[1], match[2]];
  const bare = BARE_ROW.exec(line);
  if (!bare) return null;
  const first = bare[2].split(/\s/)[0];
  if (first === "X" || (CODE.test(bare[1]) && groupedAmount(first) !== null)) return [bare[1], bare[2]];
  return null;
}

/**
 * Every value line of an output, in order; headings and other lines are left out, but
 * the sentences printed right below a marked check box are kept with it.
 */
export function outputRows(text: string): OutputRow[] {
  const rows: OutputRow[] = [];
  let prose: string[] | null = null;
  const close = () => {
    if (prose && prose.length > 0) rows[rows.length - 1].after = prose.join(" ");
    prose = null;
  };
  for (const line of text.split("\n")) {
    const found = valueLine(line);
    if (!found) {
      const said = line.trim();
      if (prose && said !== "") prose.push(said);
      else if (prose && prose.length > 0) close();
      continue;
    }
    close();
    const [key, value] = found;
    const words = OWN_WORDS.exec(value);
    if (words && groupedAmount(words[1]) !== null) rows.push({ key, value: words[1], words: words[2] });
    else rows.push({ key, value, words: "" });
    // What a marked check box decides may follow it in words ("CkL9Yes X", then "You MUST file Form 2210.").
    if (value.split(/\s/)[0] === "X") prose = [];
  }
  close();
  return rows;
}

/** Value of each key's first row. */
export function valuesByKey(rows: readonly OutputRow[]): Map<string, string> {
  const values = new Map<string, string>();
  for (const row of rows) if (!values.has(row.key)) values.set(row.key, row.value);
  return values;
}

/** Rows whose key, description or value holds the search text (trimmed, any case). */
export function filterRows(
  rows: readonly OutputRow[],
  search: string,
  describe: (row: OutputRow) => string,
): readonly OutputRow[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return rows;
  return rows.filter((row) => `${row.key} ${describe(row)} ${row.value}`.toLowerCase().includes(needle));
}

const AMOUNT = /^([+-]?)\$?(\d[\d,]*)(\.\d*)?$/;

/** The leading amount of a value with thousands separators; null when the value starts with no amount. */
export function groupedAmount(value: string): string | null {
  const match = AMOUNT.exec(value.split(/\s/)[0]);
  if (!match) return null;
  const whole = match[2].replace(/,/g, "").replace(/\B(?=(\d{3})+$)/g, ",");
  return match[1] + whole + (match[3] ?? "");
}

/** The leading amount of a value in whole cents; null when it starts with no amount. */
function cents(value: string): number | null {
  const grouped = groupedAmount(value);
  return grouped === null ? null : Math.round(Number(grouped.replace(/,/g, "")) * 100);
}

interface Found {
  row: OutputRow;
  cents: number;
  uncertain: boolean;
}

/** The row a summary line takes: the first of its lines printed with an amount, or the one its words mark. */
function lineFound(line: ResultLine | undefined, firstRows: ReadonlyMap<string, OutputRow>): Found | null {
  if (!line) return null;
  const printed: Found[] = [];
  for (const key of line.lines) {
    const row = firstRows.get(key);
    const amount = row && cents(row.value);
    if (row && amount !== null && amount !== undefined) printed.push({ row, cents: amount, uncertain: line.uncertain === true });
  }
  if (printed.length === 0) return null;
  if (line.markedBy === undefined) return printed[0];
  const mark = line.markedBy.toLowerCase();
  return printed.find((found) => found.row.words.toLowerCase().includes(mark)) ?? { ...printed[0], uncertain: true };
}

/**
 * The summary figures a form's output holds, in the order of its result lines.
 * A refund (with the amount overpaid when that differs, and what became of the
 * rest) and an amount owed are not shown together: the amount owed only when
 * nothing is refunded or overpaid, since some forms print penalties on the
 * owed line of a return with a refund.
 */
export function resultSummary(lines: readonly ResultLine[], rows: readonly OutputRow[]): SummaryTile[] {
  const firstRows = new Map<string, OutputRow>();
  for (const row of rows) if (!firstRows.has(row.key)) firstRows.set(row.key, row);
  const ofPart = (part: ResultPart) => lineFound(lines.find((line) => line.part === part), firstRows);
  const overpaid = ofPart("overpaid");
  const refund = ofPart("refund");
  const owed = ofPart("owed");
  const refundSide = (refund?.cents ?? 0) > 0 || (overpaid?.cents ?? 0) > 0;
  const owedSide = (owed?.cents ?? 0) > 0;

  const tiles: SummaryTile[] = [];
  const tile = (line: ResultLine, found: Found) =>
    tiles.push({
      caption: line.caption,
      key: found.row.key,
      amount: groupedAmount(found.row.value)!,
      words: found.row.words,
      uncertain: found.uncertain,
      note: found.uncertain ? (line.note ?? "") : "",
      goesTo: line.goesTo ?? "",
      part: line.part ?? null,
    });
  for (const line of lines) {
    switch (line.part) {
      case "verdict": {
        // The output's own sentence after the check box that is marked ("CkL9Yes X").
        const marked = rows.find((row) => line.verdictAfter?.includes(row.key) && row.value.split(/\s/)[0] === "X");
        const said = marked && (marked.value.replace(/^X\s*/, "") || marked.after || "");
        if (marked && said) {
          tiles.push({ caption: line.caption, key: marked.key, amount: "", words: said, uncertain: false, note: "", goesTo: line.goesTo ?? "", part: "verdict" });
        }
        break;
      }
      case "overpaid":
        if ((refundSide || !owedSide) && overpaid && (!refund || refund.cents !== overpaid.cents)) tile(line, overpaid);
        break;
      case "refund":
        if ((refundSide || !owedSide) && refund) tile(line, refund);
        break;
      case "rest": {
        if (!refundSide) break;
        if (line.lines.length > 0) {
          const rest = lineFound(line, firstRows);
          if (rest && rest.cents !== 0) tile(line, rest);
        } else if (overpaid && refund && overpaid.cents !== refund.cents) {
          const amount = ((overpaid.cents - refund.cents) / 100).toFixed(2);
          const row = { key: `${overpaid.row.key} − ${refund.row.key}`, value: amount, words: "" };
          tile(line, { row, cents: overpaid.cents - refund.cents, uncertain: false });
        }
        break;
      }
      case "owed":
        if (!refundSide && owed) tile(line, owed);
        break;
      default: {
        const found = lineFound(line, firstRows);
        if (found) tile(line, found);
      }
    }
  }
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

const lines = (text: string | null) => (text ?? "").replace(/[ \t\r]+$/gm, "").trim();

/** Whether standard output is only a copy of the output file (line ends and trailing spaces aside). */
export function repeatsOutput(stdout: string, outputText: string | null): boolean {
  return lines(stdout) === lines(outputText);
}

const bare = (key: string) => key.replace(/:$/, "");
const spaced = (text: string) => text.replace(/\s+/g, " ").trim();

/** Whether an output row prints the field's own value: the field echoed, not a figure of the same code. */
function echoes(field: TemplateField, row: OutputRow): boolean {
  switch (field.kind) {
    case "amounts": {
      const total = amountsTotal(field.entries);
      const printed = cents(row.value);
      return total !== null && printed !== null && cents(total) === printed;
    }
    case "records":
      return spaced(field.entries.map((entry) => entry.value).join(" ")) === spaced(row.value);
    default:
      // A one-word answer may come back with its number: "Married/Joint (2)".
      return field.value !== "" ? spaced(row.value).split(" ")[0] === field.value || spaced(row.value) === spaced(field.value) : row.value === "";
  }
}

/**
 * Describes an output row: by its own words, else by the description of the
 * input line it echoes. A line of the same code that prints another value is
 * another figure (an answer in the return may be a credit in the output), so it
 * takes nothing from the input.
 */
export function outputDescriptions(fields: readonly TemplateField[]): (row: OutputRow) => string {
  const byKey = new Map<string, TemplateField>();
  for (const field of fields) if (!byKey.has(bare(field.key))) byKey.set(bare(field.key), field);
  return (row) => {
    if (row.words !== "") return row.words;
    const field = byKey.get(bare(row.key));
    return field && echoes(field, row) ? field.description || field.comment : "";
  };
}

/** The first field that has one of the keys, trying the keys in order. */
export function fieldNamed(fields: readonly TemplateField[], keys: readonly string[]): TemplateField | undefined {
  for (const key of keys) {
    const field = fields.find((candidate) => bare(candidate.key) === bare(key));
    if (field) return field;
  }
  return undefined;
}
