// A trades spreadsheet as the US 1040 solver reads it, kept so that it writes back as it came.
//
// The solver reads the file line by line: the first line is the header, every further
// non-empty line is one trade, and a field may be wrapped in "…" or '…'. That is why the
// lines are split here rather than by a general CSV reader: such a reader takes one quote
// mark, not either, and lets a quoted field run over a line break, where the solver ends
// the trade. Each line keeps its own text and line end; a row that was not edited is
// written back from that text, so only edited rows change.

import { HEADER_WORDS } from "./checks";

export type Delimiter = "," | "\t";

export interface TradeRow {
  /** The cells without their quotes or surrounding spaces. */
  cells: string[];
  /** The quote mark each cell was wrapped in, if any; kept when the row is written again. */
  quotes: (string | null)[];
  /** The line as read, without its line end; null once edited (or for a new row). */
  raw: string | null;
  /** The line end after the row ("" for a last line that had none). */
  ending: string;
  /** Blank lines just before the row, with their line ends: they move with it. */
  before: string;
}

export interface Spreadsheet {
  delimiter: Delimiter;
  /** What edited rows are joined with: the delimiter, with the space after it the header has. */
  separator: string;
  /** The header line as read, line end included. */
  header: string;
  headerCells: string[];
  rows: TradeRow[];
  /** Blank lines after the last trade. */
  trailing: string;
  /** The line end new rows are given: the file's first one, else "\n". */
  newline: string;
}

export type SpreadsheetReading = { ok: true; sheet: Spreadsheet } | { ok: false; reason: string };

/** The delimiter a spreadsheet's name asks for, or null when the solver does not take the name. */
export function delimiterFor(name: string, firstLine: string): Delimiter | null {
  const lower = name.toLowerCase();
  if (lower.endsWith(".csv")) return ",";
  if (lower.endsWith(".tsv")) return "\t";
  if (lower.endsWith(".txt")) return firstLine.includes("\t") ? "\t" : ",";
  return null;
}

/** One line's fields, split as the solver splits them. */
export function splitLine(line: string, delimiter: Delimiter): { cells: string[]; quotes: (string | null)[] } {
  const cells: string[] = [];
  const quotes: (string | null)[] = [];
  let i = 0;
  for (;;) {
    while (i < line.length && (line[i] === " " || (line[i] === "\t" && delimiter !== "\t"))) i++;
    const mark = line[i];
    if (mark === '"' || mark === "'") {
      const close = line.indexOf(mark, i + 1);
      const end = close < 0 ? line.length : close;
      let cell = line.slice(i + 1, end);
      i = close < 0 ? line.length : close + 1;
      // Anything between the closing quote and the delimiter stays with the field.
      const next = line.indexOf(delimiter, i);
      const stop = next < 0 ? line.length : next;
      cell += line.slice(i, stop).trim();
      cells.push(cell);
      quotes.push(mark);
      i = stop;
    } else {
      const next = line.indexOf(delimiter, i);
      const stop = next < 0 ? line.length : next;
      cells.push(line.slice(i, stop).trim());
      quotes.push(null);
      i = stop;
    }
    if (i >= line.length) break;
    i++; // the delimiter
  }
  return { cells, quotes };
}

const LINE = /([^\r\n]*)(\r\n|\n|\r|$)/g;

function lines(text: string): { body: string; ending: string }[] {
  const out: { body: string; ending: string }[] = [];
  LINE.lastIndex = 0;
  for (let m = LINE.exec(text); m !== null; m = LINE.exec(text)) {
    if (m[0] === "") break;
    out.push({ body: m[1], ending: m[2] });
  }
  return out;
}

/** Why the header is refused, or null when its first five columns name what the solver looks for. */
export function headerProblem(cells: readonly string[]): string | null {
  const missing = HEADER_WORDS.filter((word, i) => !(cells[i] ?? "").toUpperCase().includes(word));
  if (missing.length === 0) return null;
  return (
    "The first line must be a header whose first five columns name the description, date acquired, " +
    "date sold, proceeds and cost (for example: Description, Date_Acquired, Date_Sold, Proceeds, Cost, Code, Adjustment)."
  );
}

export function readSpreadsheet(text: string, name: string): SpreadsheetReading {
  const all = lines(text);
  const first = all[0]?.body.replace(/^\uFEFF/, "") ?? "";
  const delimiter = delimiterFor(name, first);
  if (delimiter === null) return { ok: false, reason: "A trades spreadsheet's name must end in .csv, .tsv or .txt." };
  if (all.length === 0) return { ok: false, reason: "The spreadsheet is empty: it needs a header line." };
  const headerCells = splitLine(first, delimiter).cells;
  const problem = headerProblem(headerCells);
  if (problem) return { ok: false, reason: problem };
  const rows: TradeRow[] = [];
  let before = "";
  for (let i = 1; i < all.length; i++) {
    const { body, ending } = all[i];
    if (body.trim() === "") {
      before += body + ending;
      continue;
    }
    const { cells, quotes } = splitLine(body, delimiter);
    rows.push({ cells, quotes, raw: body, ending, before });
    before = "";
  }
  return {
    ok: true,
    sheet: {
      delimiter,
      separator: delimiter === "," && /^[^,]*, /.test(first) ? ", " : delimiter,
      header: all[0].body + all[0].ending,
      headerCells,
      rows,
      trailing: before,
      newline: all[0].ending || "\n",
    },
  };
}

/** A cell as written: in quotes when it was, or when it holds the delimiter or starts with a quote mark. */
function writeCell(cell: string, quote: string | null, delimiter: Delimiter): string {
  const needs = cell.includes(delimiter) || /^\s*["']/.test(cell) || cell !== cell.trim();
  if (quote === null && !needs) return cell;
  let mark = quote ?? '"';
  // A field cannot hold its own quote mark: the other one wraps it.
  if (cell.includes(mark)) mark = mark === '"' ? "'" : '"';
  return mark + cell + mark;
}

export function writeRow(row: TradeRow, sheet: Pick<Spreadsheet, "delimiter" | "separator">): string {
  if (row.raw !== null) return row.raw;
  return row.cells.map((cell, i) => writeCell(cell, row.quotes[i] ?? null, sheet.delimiter)).join(sheet.separator);
}

export function writeSpreadsheet(sheet: Spreadsheet): string {
  let header = sheet.header;
  // A header written without a line end gets one when trades follow it.
  if (sheet.rows.length > 0 && !/[\r\n]$/.test(header)) header += sheet.newline;
  const parts = [header];
  sheet.rows.forEach((row, i) => {
    const last = i === sheet.rows.length - 1;
    const ending = row.ending !== "" || (last && sheet.trailing === "") ? row.ending : sheet.newline;
    parts.push(row.before, writeRow(row, sheet), ending);
  });
  parts.push(sheet.trailing);
  return parts.join("");
}

/** A row with one cell changed; it is written anew. */
export function editCell(row: TradeRow, index: number, value: string): TradeRow {
  const cells = [...row.cells];
  while (cells.length <= index) cells.push("");
  cells[index] = value;
  return { ...row, cells, raw: null };
}

/** A new row, with the file's line end. */
export function newRow(sheet: Pick<Spreadsheet, "newline">, cells: readonly string[] = []): TradeRow {
  const filled = [...cells];
  while (filled.length < 7) filled.push("");
  return { cells: filled, quotes: [], raw: null, ending: sheet.newline, before: "" };
}

/** A new, empty spreadsheet with the usual header. */
export function blankSpreadsheet(name: string): Spreadsheet {
  const delimiter: Delimiter = name.toLowerCase().endsWith(".tsv") ? "\t" : ",";
  const headerCells = ["Description", "Date_Acquired", "Date_Sold", "Proceeds", "Cost", "Code", "Adjustment"];
  const separator = delimiter === "," ? ", " : "\t";
  return {
    delimiter,
    separator,
    header: headerCells.join(separator) + "\n",
    headerCells,
    rows: [],
    trailing: "",
    newline: "\n",
  };
}

/**
 * The spreadsheet as a file of another name reads it: the same when the name asks for the same
 * delimiter; otherwise every line is written anew with the delimiter the name asks for.
 */
export function forName(sheet: Spreadsheet, name: string): Spreadsheet | null {
  const headerLine = sheet.header.replace(/[\r\n]+$/, "");
  const delimiter = delimiterFor(name, sheet.delimiter === "\t" ? "\t" : headerLine);
  if (delimiter === null) return null;
  if (delimiter === sheet.delimiter) return sheet;
  const separator = delimiter === "," ? ", " : "\t";
  const ending = sheet.header.slice(headerLine.length);
  return {
    ...sheet,
    delimiter,
    separator,
    header: sheet.headerCells.map((cell) => writeCell(cell, null, delimiter)).join(separator) + ending,
    rows: sheet.rows.map((row) => ({ ...row, raw: null })),
  };
}
