// A reading of a return text by keys, as the solvers read it: comments run from
// "{" to the next "}" over any number of lines, and a list runs from its key down
// to its ";". It gives each key's value or list entries and the lines it spans,
// and rewrites a list's lines; value carrying works on it.

import { rewriteField, type TemplateField } from "./template";

export interface ListEntry {
  /** The line's words outside comments, joined by single spaces. */
  value: string;
  /** The line's comment before any ";", trimmed; "" when none. */
  note: string;
}

export type ReturnFieldKind = "list" | "word" | "text";

export interface ReturnField {
  key: string;
  kind: ReturnFieldKind;
  /** A word or text line's value; a list's entries joined by spaces. */
  value: string;
  /** A list's entries in line order; empty for the other kinds. */
  entries: ListEntry[];
  lineIndex: number;
  /** The last line the field spans: a list's ";" line, else lineIndex. */
  endLine: number;
  prefix: string;
  separator: string;
  /** The key line from the end of the value on, for a word or text line. */
  suffix: string;
  /** A list's ";" line from the ";" on; null when no ";" closes the list. */
  tail: string | null;
}

const KEY = /^(\s*)([A-Za-z][A-Za-z0-9_?#+/&.-]*:?)([ \t]*)/;
const SPACE = /\s/;

interface LineWords {
  words: string[];
  /** Column of the first ";" outside comments, -1 when none. */
  semicolon: number;
  /** Comment text before the ";". */
  notes: string[];
  /** Column of the first "{" opening a comment after `from`, -1 when none. */
  brace: number;
  inCommentAfter: boolean;
}

function readLine(line: string, from: number, inComment: boolean): LineWords {
  const words: string[] = [];
  const notes: string[] = [];
  let semicolon = -1;
  let brace = -1;
  let i = from;
  while (i < line.length) {
    if (inComment) {
      const close = line.indexOf("}", i);
      const note = line.slice(i, close < 0 ? line.length : close).trim();
      if (semicolon < 0 && note !== "") notes.push(note);
      if (close < 0) break;
      inComment = false;
      i = close + 1;
      continue;
    }
    const c = line[i];
    if (c === "{") {
      if (brace < 0) brace = i;
      inComment = true;
      i++;
    } else if (SPACE.test(c) || semicolon >= 0) {
      i++;
    } else if (c === ";") {
      semicolon = i++;
    } else {
      let j = i;
      while (j < line.length && !SPACE.test(line[j]) && line[j] !== "{" && line[j] !== ";") j++;
      words.push(line.slice(i, j));
      i = j;
    }
  }
  return { words, semicolon, notes, brace, inCommentAfter: inComment };
}

/** The text's lines without their LF, and whether each line starts inside a comment. */
function linesOf(text: string): { lines: string[]; inComment: boolean[] } {
  const lines = text.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
  const inComment: boolean[] = [];
  let state = false;
  for (const line of lines) {
    inComment.push(state);
    state = readLine(line, 0, state).inCommentAfter;
  }
  return { lines, inComment };
}

function keyAt(lines: string[], inComment: boolean[], index: number): RegExpExecArray | null {
  return inComment[index] ? null : KEY.exec(lines[index]);
}

/** Every key of the text with what the solver reads for it, in line order; the "Title:" line is left out. */
export function readReturnFields(text: string): ReturnField[] {
  const { lines, inComment } = linesOf(text);
  const fields: ReturnField[] = [];
  for (let i = 0; i < lines.length; i++) {
    const match = keyAt(lines, inComment, i);
    if (!match || match[2] === "Title:") continue;
    const [head, prefix, key, separator] = match;
    const line = lines[i];
    const own = readLine(line, head.length, false);
    const base = { key, lineIndex: i, endLine: i, prefix, separator: separator || " ", tail: null };
    if (key.endsWith(":")) {
      const cut = own.brace < 0 ? line.length : own.brace;
      const rest = line.slice(head.length, cut);
      const value = rest.trim();
      fields.push({ ...base, kind: "text", value, entries: [], suffix: suffixFrom(line, head.length, cut, value) });
      continue;
    }
    const entries: ListEntry[] = [];
    if (own.words.length > 0) entries.push({ value: own.words.join(" "), note: own.notes.join(" ") });
    if (own.semicolon >= 0) {
      fields.push({ ...base, kind: "list", value: joined(entries), entries, suffix: "", tail: line.slice(own.semicolon) });
      continue;
    }
    const list = listBelow(lines, inComment, i);
    if (list === null) {
      const cut = own.brace < 0 ? line.length : own.brace;
      const value = line.slice(head.length, cut).trim();
      fields.push({ ...base, kind: "word", value, entries: [], suffix: suffixFrom(line, head.length, cut, value) });
      continue;
    }
    entries.push(...list.entries);
    fields.push({ ...base, kind: "list", value: joined(entries), entries, endLine: list.endLine, suffix: "", tail: list.tail });
    i = list.endLine;
  }
  return fields;
}

function joined(entries: readonly ListEntry[]): string {
  return entries.map((entry) => entry.value).join(" ");
}

// The line after the value, with the gap before a comment kept (one space when there was none).
function suffixFrom(line: string, valueStart: number, cut: number, value: string): string {
  if (cut >= line.length) return "";
  const gap = value === "" ? "" : /\s*$/.exec(line.slice(valueStart, cut))![0];
  return (gap === "" ? " " : gap) + line.slice(cut);
}

/**
 * The list a key line without ";" opens, when the next line holding words is
 * no key line (amounts go on below their key): its entries down to the ";".
 * Lines that look like keys inside it (a record's "W 10.00") belong to it only
 * when a ";" closes it before the next key line that holds a ";" itself.
 */
function listBelow(
  lines: string[],
  inComment: boolean[],
  keyLine: number,
): { entries: ListEntry[]; endLine: number; tail: string | null } | null {
  let next = keyLine + 1;
  while (next < lines.length && readLine(lines[next], 0, inComment[next]).words.length === 0 && !hasSemicolon(lines, inComment, next)) next++;
  if (next >= lines.length || keyAt(lines, inComment, next)) return null;
  const entries: ListEntry[] = [];
  for (let j = keyLine + 1; j < lines.length; j++) {
    const read = readLine(lines[j], 0, inComment[j]);
    if (keyAt(lines, inComment, j) && read.semicolon >= 0) break;
    if (read.words.length > 0) {
      entries.push({ value: read.words.join(" "), note: read.notes.join(" ") });
    }
    if (read.semicolon >= 0) return { entries, endLine: j, tail: lines[j].slice(read.semicolon) };
  }
  // No ";" closes it: it ends at the key line, and carrying leaves it alone.
  return { entries: [], endLine: keyLine, tail: null };
}

function hasSemicolon(lines: string[], inComment: boolean[], index: number): boolean {
  return readLine(lines[index], 0, inComment[index]).semicolon >= 0;
}

/** The text with a word or text line's value replaced, by the template rewrite. */
export function setReturnValue(text: string, field: ReturnField, value: string): string {
  const line = { ...field, id: "", label: "", comment: "", section: "" } as unknown as TemplateField;
  return rewriteField(text, line, value);
}

/**
 * The text with a list's lines (key line down to its ";" line) holding exactly
 * `entries`, one per line, each note as a comment; the ";" line's rest (the
 * form's description) stays. One entry without a note goes on the key line
 * with the ";". Every other line stays byte for byte.
 */
export function setReturnEntries(text: string, field: ReturnField, entries: readonly ListEntry[]): string {
  if (field.kind !== "list" || field.tail === null || entries.length === 0) return text;
  const raw = text.split("\n");
  const ending = raw[field.lineIndex].endsWith("\r") ? "\r" : "";
  const head = field.prefix + field.key + field.separator;
  // Under the key's value column: spaces for the key, then the key's own separator.
  const indent = field.prefix + " ".repeat(field.key.length) + field.separator;
  const withNote = (entry: ListEntry) => (entry.note === "" ? entry.value : `${entry.value}   { ${entry.note} }`);
  let block: string[];
  if (entries.length === 1 && entries[0].note === "") {
    block = [`${head}${entries[0].value} ${field.tail}`];
  } else {
    block = entries.map((entry, index) => (index === 0 ? head : indent) + withNote(entry));
    block.push(indent + field.tail);
  }
  const lastEnding = raw[field.endLine].endsWith("\r") ? "\r" : "";
  const replaced = block.map((line, index) => line + (index === block.length - 1 ? lastEnding : ending));
  return [...raw.slice(0, field.lineIndex), ...replaced, ...raw.slice(field.endLine + 1)].join("\n");
}
