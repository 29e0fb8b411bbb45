// Writing fields back into the text. Only the field's own lines change; every
// other line, its line ending included, stays as it was.

import type { EntryText, FieldEntry } from "./entries";
import type { LineStarts } from "./reader/lineStarts";
import { recordColumns } from "./recordColumns";
import type { TemplateField } from "./templateField";

/** Where line `index` starts, or -1 when the text has fewer lines; `known` answers at once for the text it was read from. */
function lineStartOf(text: string, index: number, known: LineStarts | undefined): number {
  if (!Number.isInteger(index) || index < 0) return -1;
  const at = known === undefined ? -1 : known.of(text, index);
  if (at >= 0) return at;
  let start = 0;
  for (let i = 0; i < index; i++) {
    const lineFeed = text.indexOf("\n", start);
    if (lineFeed < 0) return -1;
    start = lineFeed + 1;
  }
  return start;
}

/** The end of the line starting at `start`, before its CR LF or LF. */
function lineEndOf(text: string, start: number): number {
  const lineFeed = text.indexOf("\n", start);
  if (lineFeed < 0) return text.length;
  return lineFeed > start && text.charCodeAt(lineFeed - 1) === 13 ? lineFeed - 1 : lineFeed;
}

/**
 * The text with the field's line rebuilt around the new value, which goes in as
 * given. A missing or empty line leaves the text exactly as it was. `lineStarts`,
 * from the reading that gave the field, finds its line without counting.
 */
export function rewriteField(text: string, field: TemplateField, value: string, lineStarts?: LineStarts): string {
  // Found in place rather than by splitting and joining every line: this runs on each keystroke in a field.
  const start = lineStartOf(text, field.lineIndex, lineStarts);
  if (start < 0) return text;
  const end = lineEndOf(text, start);
  if (end === start) return text;
  // Joined rather than added up: the result is then one flat string, which the reading
  // that follows every keystroke goes through faster than a chain of joined pieces.
  return [text.slice(0, start), field.prefix, field.key, field.separator, value, gapBeforeSuffix(text, start, end, field, value), field.suffix, text.slice(end)].join("");
}

// The white space between a value and the comment or ";" after it is kept (an emptied
// value takes it away with it), and a value never touches a comment: "Married/Joint{ … }" could be read as another word than "Married/Joint".
function gapBeforeSuffix(text: string, start: number, end: number, field: TemplateField, value: string): string {
  // A value holding ";" or "{" ends where they stand, so the old gap would not follow it.
  if (value.trim() === "" || /[;{]/.test(value)) return spaceBeforeComment(value, field.suffix);
  const suffixAt = end - field.suffix.length;
  let valueAt = start + field.prefix.length + field.key.length;
  while (valueAt < suffixAt && isWhiteSpace(text[valueAt])) valueAt++;
  let gapAt = suffixAt;
  while (gapAt > valueAt && isWhiteSpace(text[gapAt - 1])) gapAt--;
  if (gapAt < suffixAt) return text.slice(gapAt, suffixAt);
  return spaceBeforeComment(value, field.suffix);
}

/** The space a value needs before the comment that follows it on its line, when none stood there. */
export function spaceBeforeComment(value: string, suffix: string): string {
  return value !== "" && suffix.startsWith("{") && !isWhiteSpace(value[value.length - 1]) ? " " : "";
}

// One line of a list as the solver reads it.
interface ListLine {
  index: number;
  start: number;
  /** End of the line's text, before its line break. */
  end: number;
  /** End of the line break: where the next line starts. */
  next: number;
  startsInComment: boolean;
  /** A comment opened before the list's ";" goes on to the next line. */
  endsInComment: boolean;
  /** Where the words may start: after the key on the key line, else the line's start. */
  from: number;
  /** The list's ";" on this line, or -1. */
  semicolon: number;
  /** Where the words outside comments before the ";" start, or -1 when there are none. */
  wordsFrom: number;
  /** Comments opened on this line before the ";", with their text (also the part on later lines). */
  comments: { open: number; close: number; text: string }[];
}

function isWhiteSpace(char: string): boolean {
  return char.trim() === "";
}

/** The key line and every line down to the one holding the list's ";" (the text's last line when none does). */
function listLines(text: string, keyStart: number, from: number, firstIndex: number): ListLine[] {
  const lines: ListLine[] = [];
  let inComment = false;
  let openComment: { open: number; close: number; text: string } | null = null;
  let start = keyStart;
  for (let index = firstIndex; ; index++) {
    const end = lineEndOf(text, start);
    const lineFeed = text.indexOf("\n", start);
    const next = lineFeed < 0 ? text.length : lineFeed + 1;
    const line: ListLine = {
      index,
      start,
      end,
      next,
      startsInComment: inComment,
      endsInComment: false,
      from: index === firstIndex ? from : start,
      semicolon: -1,
      wordsFrom: -1,
      comments: [],
    };
    let pieceFrom = line.from;
    for (let at = line.from; at < end; at++) {
      const char = text[at];
      if (inComment) {
        if (char === "}") {
          inComment = false;
          if (openComment !== null) {
            openComment.close = at;
            openComment.text = join(openComment.text, text.slice(pieceFrom, at).trim());
          }
        }
        continue;
      }
      if (char === "{") {
        inComment = true;
        pieceFrom = at + 1;
        if (line.semicolon < 0) {
          openComment = { open: at, close: -1, text: "" };
          line.comments.push(openComment);
        } else {
          openComment = null;
        }
      } else if (line.semicolon < 0) {
        if (char === ";") {
          line.semicolon = at;
        } else if (line.wordsFrom < 0 && !isWhiteSpace(char)) {
          line.wordsFrom = at;
        }
      }
    }
    if (inComment) {
      if (openComment !== null) openComment.text = join(openComment.text, text.slice(pieceFrom, end).trim());
      pieceFrom = next;
      line.endsInComment = openComment !== null;
    }
    lines.push(line);
    if (line.semicolon >= 0 || next >= text.length || next === end) return lines;
    start = next;
  }
}

function join(text: string, piece: string): string {
  if (piece === "") return text;
  return text === "" ? piece : `${text} ${piece}`;
}

// A note goes between braces: braces in it would end the comment early and let its words count,
// and "---" in it would make its line a section heading, hiding the field.
function noteText(note: string): string {
  return note
    .replace(/[\r\n\u2028\u2029]+/g, " ")
    .replaceAll("{", "(")
    .replaceAll("}", ")")
    .replace(/-{3,}/g, "--")
    .trim();
}

function valueText(value: string): string {
  return value.replace(/[\r\n\u2028\u2029]+/g, " ").trim();
}

/** A new entry's line: its words, and its note after them or, where the note is a record's column, before word `commentAt`. */
function entryText(entry: EntryText, commentAt = Infinity): string {
  const note = noteText(entry.note);
  const value = valueText(entry.value);
  if (note === "") return value;
  if (commentAt <= 0) return `{ ${note} }  ${value}`;
  const words = value.split(/\s+/);
  if (commentAt >= words.length) return `${value}\t{ ${note} }`;
  return `${words.slice(0, commentAt).join(" ")}  { ${note} }  ${words.slice(commentAt).join(" ")}`;
}

/**
 * The line's text from `from` to `to` with its words and its comment changed in
 * place: the n-th word becomes the n-th new word, each comment stays after the
 * words that stood before it, and the white space between them stays. Words
 * beyond the old ones follow the last; a note where there was none goes before
 * word `commentAt` (after the last word when there are fewer). Several comments
 * make one note: a changed note takes the first one's place and the others go.
 */
function rewrittenWords(text: string, from: number, to: number, entry: EntryText, oldNote: string, commentAt: number): string {
  const pieces: { comment: boolean; gap: string; text: string }[] = [];
  let at = from;
  let gapFrom = from;
  while (at < to) {
    if (isWhiteSpace(text[at])) {
      at++;
      continue;
    }
    const start = at;
    if (text[at] === "{") {
      const close = text.indexOf("}", at);
      at = close < 0 || close >= to ? to : close + 1;
    } else {
      while (at < to && text[at] !== "{" && !isWhiteSpace(text[at])) at++;
    }
    pieces.push({ comment: text[start] === "{", gap: text.slice(gapFrom, start), text: text.slice(start, at) });
    gapFrom = at;
  }
  const rest = text.slice(gapFrom, to);
  const words = valueText(entry.value).split(/\s+/);
  const noteChanged = entry.note !== oldNote;
  const note = noteText(entry.note);
  const hadComment = pieces.some((piece) => piece.comment);
  const out: string[] = [];
  let word = 0;
  let commentWritten = false;
  const lastWord = pieces.reduce((last, piece, index) => (piece.comment ? last : index), -1);
  const insertNote = (before: boolean) => {
    if (!noteChanged || hadComment || note === "" || commentWritten) return;
    out.push(before ? `{ ${note} }  ` : `\t{ ${note} }`);
    commentWritten = true;
  };
  // A piece dropped before anything was written leaves its gap to the next, so the line keeps its first gap.
  let firstGap: string | null = null;
  const gapOf = (piece: { gap: string }) => {
    const gap = out.length === 0 && firstGap !== null ? firstGap : piece.gap;
    firstGap = null;
    return gap;
  };
  const drop = (piece: { gap: string }) => {
    if (out.length === 0) firstGap ??= piece.gap;
  };
  pieces.forEach((piece, index) => {
    if (piece.comment) {
      if (!noteChanged) out.push(gapOf(piece), piece.text);
      else if (!commentWritten && note !== "") out.push(gapOf(piece), `{ ${note} }`);
      else drop(piece);
      commentWritten = commentWritten || noteChanged;
      return;
    }
    if (word >= words.length) return;
    out.push(gapOf(piece));
    if (word === commentAt) insertNote(true);
    out.push(words[word++]);
    if (index === lastWord) {
      for (; word < words.length; word++) {
        if (word === commentAt) {
          out.push(" ");
          insertNote(true);
          out.push(words[word]);
        } else {
          out.push(` ${words[word]}`);
        }
      }
    }
  });
  insertNote(false);
  return out.join("") + rest;
}

function leadingWhiteSpace(text: string, from: number, to: number): string {
  let at = from;
  while (at < to && isWhiteSpace(text[at])) at++;
  return text.slice(from, at);
}

/**
 * The text with the list field's lines (its key line down to the line holding its
 * ";") holding exactly `entries`, one per line: the first on the key line when that
 * line is free, the notes as "{ ... }" comments, the ";" kept. An entry that keeps
 * an unchanged entry's `lineIndex` keeps its line as it is, so the field's own
 * entries give the text back unchanged. An entry with no value is left out. Every other line
 * stays byte for byte. A field that is no list, or is not read from this text,
 * leaves the text as it is.
 */
export function setFieldEntries(
  text: string,
  field: TemplateField,
  entries: readonly EntryText[],
  lineStarts?: LineStarts,
): string {
  if (field.kind !== "amounts" && field.kind !== "records") return text;
  const keyStart = lineStartOf(text, field.lineIndex, lineStarts);
  const head = field.prefix + field.key + field.separator;
  if (keyStart < 0) return text;
  const afterKey = keyStart + field.prefix.length + field.key.length;
  if (!text.startsWith(field.prefix + field.key, keyStart)) return text;
  let from = afterKey;
  while (text[from] === " " || text[from] === "\t") from++;
  const lines = listLines(text, keyStart, from, field.lineIndex);

  // The entries as they stand, which must be the field's own.
  const old = new Map<number, FieldEntry>();
  for (const entry of field.entries) old.set(entry.lineIndex, entry);
  for (const line of lines) if (line.wordsFrom >= 0 !== old.has(line.index)) return text;
  if (old.size !== field.entries.length) return text;

  // Where a record's comment column stands among its words: for each line, before which of its own words.
  const columns = field.kind === "records" ? recordColumns(field.description) : null;
  const commentColumn = columns?.comment ?? null;
  const newCommentAt = commentColumn === null ? Infinity : commentColumn.before;
  const commentAtOf = new Map<number, number>();
  if (columns !== null && commentColumn !== null) {
    let seen = 0;
    for (const entry of field.entries) {
      const count = entry.value.split(" ").length;
      const at = commentColumn.before - (seen % columns.words.length);
      commentAtOf.set(entry.lineIndex, at >= 0 && at <= count ? at : Infinity);
      seen += count;
    }
  }

  const wanted = entries.filter((entry) => valueText(entry.value) !== "");
  // Entries that keep a line, in order; the others go in after the kept entry before them.
  const kept = new Map<number, EntryText>();
  const added = new Map<number, EntryText[]>();
  let anchor = -1;
  for (const entry of wanted) {
    if (entry.lineIndex !== undefined && entry.lineIndex > anchor && old.has(entry.lineIndex)) {
      anchor = entry.lineIndex;
      kept.set(anchor, entry);
    } else {
      const list = added.get(anchor) ?? [];
      list.push(entry);
      added.set(anchor, list);
    }
  }
  const key = lines[0];
  // Entries before every kept one go on the key line when it holds neither words nor a description.
  const first = added.get(-1) ?? [];
  added.delete(-1);
  let onKeyLine: EntryText | null = null;
  if (first.length > 0) {
    // An entry before the key line's own moves that one down, since the key line comes first.
    const own = kept.get(key.index);
    if (own !== undefined) {
      kept.delete(key.index);
      first.push({ value: own.value, note: own.note });
    }
    // The template's comments between the key and the first entry (how to enter each record)
    // stay above the entries: below the last entry the solver would read one as that entry's note.
    let leadEnd = key.index;
    if (key.wordsFrom < 0) {
      for (const line of lines.slice(1)) {
        if (line.wordsFrom >= 0 || line.semicolon >= 0) break;
        if (line.comments.length > 0 || line.startsInComment) leadEnd = line.index;
      }
    }
    // A comment on a key line without words is the description, which stays where it is.
    if (leadEnd === key.index && (key.wordsFrom >= 0 || (key.comments.length === 0 && !key.endsInComment))) onKeyLine = first.shift()!;
    if (first.length > 0) added.set(leadEnd, [...first, ...(added.get(leadEnd) ?? [])]);
  }

  const last = lines[lines.length - 1];
  const indent =
    lines.slice(1).map((line) => (line.startsInComment ? "" : leadingWhiteSpace(text, line.start, line.end))).find((space) => space !== "") ?? "\t";
  const keyBreak = text.slice(key.end, key.next);
  const eol = keyBreak !== "" ? keyBreak : text.includes("\r\n") ? "\r\n" : "\n";
  const changed = (line: ListLine): boolean => {
    if (line.index === key.index && onKeyLine !== null) return true;
    if (line.wordsFrom < 0) return false;
    const entry = kept.get(line.index);
    const before = old.get(line.index)!;
    return entry === undefined || valueText(entry.value) !== before.value || entry.note !== before.note;
  };

  // Lines tied together by a comment over several lines form one unit.
  const units: ListLine[][] = [];
  for (const line of lines) {
    if (line.startsInComment && units.length > 0) units[units.length - 1].push(line);
    else units.push([line]);
  }

  const out: string[] = [];
  const push = (line: string, lineBreak: string) => out.push(line + lineBreak);
  const pushAdded = (after: number) => {
    const more = added.get(after) ?? [];
    // Lines go in after the text's last line too, which has no line break of its own.
    if (more.length > 0 && out.length > 0 && !out[out.length - 1].endsWith("\n")) out[out.length - 1] += eol;
    for (const entry of more) push(indent + entryText(entry, newCommentAt), eol);
  };
  // The ";" and what follows it on its line, with the white space before it.
  const tailOf = (line: ListLine): { space: string; tail: string; end: number } => {
    let at = line.semicolon;
    while (at > line.from && isWhiteSpace(text[at - 1])) at--;
    return { space: text.slice(at, line.semicolon), tail: text.slice(line.semicolon, line.end), end: at };
  };

  for (const unit of units) {
    const unitLast = unit[unit.length - 1];
    const addedInside = unit.slice(0, -1).some((line) => added.has(line.index));
    const holdsEnd = unitLast === last && last.semicolon >= 0;
    const touched = unit.some(changed) || addedInside || (holdsEnd && added.has(unitLast.index));
    if (!touched) {
      for (const line of unit) out.push(text.slice(line.start, line.next));
      pushAdded(unitLast.index);
      continue;
    }
    // Written again line by line after each line's indent (or the key), each comment on
    // one line, the ";" and what follows it kept.
    const rebuilt: string[] = [];
    let endsWithEnd = false;
    for (const line of unit) {
      const isKey = line.index === key.index;
      let content = "";
      let lead: string | null = null;
      if (isKey && onKeyLine !== null) {
        content = entryText(onKeyLine, newCommentAt);
      } else if (line.wordsFrom >= 0) {
        const entry = kept.get(line.index);
        if (entry !== undefined && unit.length === 1) {
          // A line of its own is changed in place: its comments keep their places among its words.
          const to = line.semicolon >= 0 ? tailOf(line).end : line.end;
          lead = text.slice(line.start, line.from);
          content = rewrittenWords(text, line.from, to, entry, old.get(line.index)!.note, commentAtOf.get(line.index) ?? Infinity);
        } else if (entry !== undefined) {
          content = entryText(entry, commentAtOf.get(line.index) ?? Infinity);
        }
      } else {
        content = line.comments.map((comment) => `{ ${comment.text} }`).join(" ");
      }
      lead ??= isKey ? head : (line.startsInComment ? "" : leadingWhiteSpace(text, line.start, line.end)) || indent;
      const written = isKey || content !== "";
      if (written) rebuilt.push(lead + content);
      endsWithEnd = written && line === last;
      for (const entry of added.get(line.index) ?? []) {
        rebuilt.push(indent + entryText(entry, newCommentAt));
        endsWithEnd = false;
      }
    }
    if (holdsEnd) {
      const { space, tail } = tailOf(unitLast);
      if (endsWithEnd) rebuilt[rebuilt.length - 1] += space + tail;
      else rebuilt.push(indent + tail);
    }
    const lineBreak = text.slice(unitLast.end, unitLast.next);
    rebuilt.forEach((line, index) => push(line, index === rebuilt.length - 1 ? lineBreak : eol));
  }

  let written = out.join("");
  if (last.end === text.length && written.endsWith(eol)) written = written.slice(0, -eol.length);
  return text.slice(0, keyStart) + written + text.slice(last.next);
}

