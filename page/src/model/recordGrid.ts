// A record list of the return as a table: one row per record, one cell per column its
// "Enter for each:" line names, the comment column (or else the record's note) among them.
// Written back as the list's entries: a record that was not edited gives back its own lines
// (so they stay byte for byte), an edited one its lines with the new words in the same places.

import type { EntryText, FieldEntry } from "./entries";
import { recordColumns } from "./recordColumns";
import type { TemplateField } from "./template";

export interface RecordRow {
  /** One text per column, the comment column included; "" for an empty item. */
  cells: string[];
  /** The entries (lines) the record was read from; null for a new record. */
  lines: FieldEntry[] | null;
  edited: boolean;
}

export interface RecordTable {
  /** The column names, the comment column (or "Note") among them. */
  columns: string[];
  /** Where the note stands among the columns. */
  noteColumn: number;
  /** How many words a record holds. */
  words: number;
  /** Before how many of a record's words its comment column stands; null when the list names none. */
  commentBefore: number | null;
  rows: RecordRow[];
}

export type RecordTableReading = { ok: true; table: RecordTable } | { ok: false; reason: string };

const EMPTY_ITEM = "~";
const wordsOf = (value: string) => (value === "" ? [] : value.split(" "));

/** The line of a record its note belongs to: the one where the comment column falls, else the first. */
function noteLine(lines: readonly FieldEntry[], commentBefore: number | null): number {
  if (commentBefore === null) return 0;
  let seen = 0;
  for (let i = 0; i < lines.length; i++) {
    const count = wordsOf(lines[i].value).length;
    if (commentBefore <= seen + count) return i;
    seen += count;
  }
  return lines.length - 1;
}

/** The table of a record list whose description names its columns. */
export function readRecordTable(field: Pick<TemplateField, "kind" | "description" | "entries">): RecordTableReading {
  const named = field.kind === "records" ? recordColumns(field.description) : null;
  if (named === null) return { ok: false, reason: "This list's description names no columns (\"Enter for each: ...\")." };
  const width = named.words.length;
  const noteColumn = named.comment?.before ?? width;
  const columns = [...named.words];
  columns.splice(noteColumn, 0, named.comment?.name ?? "Note");
  const commentBefore = named.comment?.before ?? null;

  const rows: RecordRow[] = [];
  let words: string[] = [];
  let lines: FieldEntry[] = [];
  const finish = () => {
    const note = lines[noteLine(lines, commentBefore)].note;
    const cells = Array.from({ length: width }, (_, i) => (words[i] === undefined || words[i] === EMPTY_ITEM ? "" : words[i]));
    cells.splice(noteColumn, 0, note);
    rows.push({ cells, lines, edited: false });
    words = [];
    lines = [];
  };
  for (const entry of field.entries) {
    const own = wordsOf(entry.value);
    if (words.length + own.length > width)
      return { ok: false, reason: `A line of this list holds words of two records (line ${entry.lineIndex + 1}): edit it in the fields view.` };
    words.push(...own);
    lines.push(entry);
    if (words.length === width) finish();
  }
  // A last record cut short shows its missing items empty.
  if (lines.length > 0) finish();
  return { ok: true, table: { columns, noteColumn, words: width, commentBefore, rows } };
}

/** A cell the solver would not read as one item, with the reason; null when it reads. */
export function cellProblem(table: Pick<RecordTable, "noteColumn">, column: number, text: string): string | null {
  if (column === table.noteColumn) return /[{}]/.test(text) ? "A note cannot hold { or }." : null;
  if (/\s/.test(text.trim())) return "One item only: the solver takes a space as the end of an item.";
  if (/[{};]/.test(text)) return "An item cannot hold {, } or ;.";
  return null;
}

/** The entries to write the table back with, a record's words going to the lines they came from. */
export function recordEntries(table: RecordTable): EntryText[] {
  const entries: EntryText[] = [];
  for (const row of table.rows) {
    if (!row.edited && row.lines !== null) {
      entries.push(...row.lines);
      continue;
    }
    const items = row.cells.filter((_, i) => i !== table.noteColumn).map((cell) => cell.trim() || EMPTY_ITEM);
    const note = row.cells[table.noteColumn].trim();
    if (row.lines === null) {
      entries.push({ value: items.join(" "), note });
      continue;
    }
    // The words of each line, as many as it held; any the record lacked go on its last line.
    const at = noteLine(row.lines, table.commentBefore);
    let next = 0;
    row.lines.forEach((line, i) => {
      const count = i === row.lines!.length - 1 ? items.length - next : wordsOf(line.value).length;
      entries.push({ value: items.slice(next, next + count).join(" "), note: i === at ? note : line.note, lineIndex: line.lineIndex });
      next += count;
    });
  }
  return entries;
}
