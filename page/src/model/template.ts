// Reading an OpenTaxSolver return or template text into editable fields, as the
// solvers read it: a comment runs from "{" to the next "}" over any number of
// lines, and a list key owns every line down to its ";". The field list is never
// stored: callers read it again from the text after every change, so the text
// stays the only state. The reading runs on every keystroke and is one pass over
// the lines.
//
// White space here is exactly JavaScript's `\s` / `trim()` set (U+FEFF included),
// which is why the code leans on trim(), trimStart() and `\s`; the reading, which
// works on positions, spells the same set out in isWhiteSpace.

import { listKind, type FieldEntry } from "./entries";
import { beginLineStarts, noteLineStart } from "./lineStarts";

export type { EntryText, FieldEntry } from "./entries";
export { rewriteField, setFieldEntries } from "./rewrite";
export { checkBoxLines, fieldOptions, shownChoice, writtenChoice } from "./choices";

/** How the solver reads a field's words. */
export type FieldKind = "amounts" | "records" | "word" | "text";

export interface TemplateField {
  /** Line number, ":" and key, e.g. "8:L1"; unique within one reading. */
  id: string;
  /** The key as written, with its trailing ":" if any. */
  key: string;
  /** The key without one trailing ":" and with "_" shown as spaces. */
  label: string;
  /** Trimmed value part; never holds ";" or "{". */
  value: string;
  /** Trimmed text between the line's first "{" and last "}". */
  comment: string;
  /** Heading in force at this line; "General" before the first one. */
  section: string;
  lineIndex: number;
  /** White space before the key. */
  prefix: string;
  /** Spaces and tabs after the key; a tab when the key had none. */
  separator: string;
  /** The rest of the line from its first ";" or "{" on, untouched. */
  suffix: string;
  /** "amounts" or "records" for a list ended by ";", "word" for one word, "text" for a key ending in ":". */
  kind: FieldKind;
  /** For lists: one entry per line of the list that holds words outside comments; else empty. */
  entries: readonly FieldEntry[];
  /** What the field asks for: its key line's comment, else the comment after its ";", else the comment lines above it. */
  description: string;
}

export interface FieldGroup {
  section: string;
  fields: TemplateField[];
}

export const DEFAULT_SECTION = "General";

function headingWords(comment: string): string {
  return comment.replace(/-+/g, " ").replace(/\s+/g, " ").trim();
}

function isAsciiLetter(code: number): boolean {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

// JavaScript's `\s` set, by code unit, for the scans that work on positions: a
// table, so that the check is small enough for the engine to inline everywhere.
const WHITE_SPACE = new Uint8Array(65536);
for (const code of [9, 10, 11, 12, 13, 32, 160, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff]) WHITE_SPACE[code] = 1;
WHITE_SPACE.fill(1, 0x2000, 0x200b);

function isWhiteSpace(code: number): boolean {
  return WHITE_SPACE[code] === 1;
}

// The first character at or after `from` that ends the grammar's "." inside a
// line: a CR that is not part of a CR LF break; the text's length when none.
function nextLoneCr(text: string, from: number): number {
  let cr = text.indexOf("\r", from);
  while (cr >= 0 && text.charCodeAt(cr + 1) === 10) cr = text.indexOf("\r", cr + 2);
  return cr < 0 ? text.length : cr;
}

function isHeadingGap(code: number): boolean {
  return code === 45 /* - */ || isWhiteSpace(code);
}

/**
 * The section heading of the comment at text[from, to), which holds "---". A
 * heading is the comment's words with every run of hyphens and white space
 * between them made one space; when each such run already is one space, as in
 * "--- Income ---", it is a plain slice of the text.
 */
function headingAt(text: string, from: number, to: number): string {
  while (from < to && isHeadingGap(text.charCodeAt(from))) from++;
  while (to > from && isHeadingGap(text.charCodeAt(to - 1))) to--;
  if (from === to) return "";
  // Inside the bounds the last character is no gap, so i + 1 stays below `to`.
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    if (isHeadingGap(code) && (code !== 32 || isHeadingGap(text.charCodeAt(i + 1)))) {
      return headingWords(text.slice(from, to));
    }
  }
  return text.slice(from, to);
}

// The separators templates mostly use, shared rather than cut out for every
// field: fewer small strings for the collector to copy while the list is young.
function separatorOf(text: string, from: number, to: number): string {
  const first = text.charCodeAt(from);
  if (to - from === 1) return first === 9 ? "\t" : " ";
  if (to - from === 2 && text.charCodeAt(from + 1) === first) return first === 9 ? "\t\t" : "  ";
  return to === from ? "\t" : text.slice(from, to);
}

// The "N:" that starts the id of a field on line N, made once per line number and
// kept: on every keystroke each field needs its id again.
const ID_PREFIXES: string[] = [];

function idPrefix(lineIndex: number): string {
  return ID_PREFIXES[lineIndex] ?? makeIdPrefix(lineIndex);
}

function makeIdPrefix(lineIndex: number): string {
  // Filled in order up to the line, so that the list stays packed.
  for (let line = ID_PREFIXES.length; line <= lineIndex; line++) ID_PREFIXES.push(`${line}:`);
  return ID_PREFIXES[lineIndex];
}

// A field being read: where each of its possible descriptions stands so far.
interface Reading {
  field: TemplateField;
  entries: FieldEntry[];
  /** Comment of the key line before any ";" (the key line's own comment for words and text). */
  before: string;
  /** Comment after the list's ";". */
  after: string;
  /** The comment lines directly above the key. */
  above: string;
  /** The key line holds words: its comment is then that entry's note. */
  keyWords: boolean;
  /** Those words, joined by single spaces. */
  keyValue: string;
  /** Lines opening with "#" or "}" met while the key was undecided; entries if it turns out a list. */
  held: FieldEntry[] | null;
  /** The list's ";" has been read (or the field was never a list). */
  done: boolean;
}

const NO_ENTRIES: readonly FieldEntry[] = Object.freeze([]);

// Where the text of a comment goes, also when it goes on over later lines.
const TO_NOTHING = 0;
const TO_ABOVE = 1;
const TO_NOTE = 2;
const TO_BEFORE = 3;
const TO_AFTER = 4;

// Which of a line's comments piecesText takes.
const BOTH = 0;
const BEFORE = 1;
const BEFORE_RAW = 2;
const AFTER = 3;

function joined(text: string, piece: string): string {
  if (piece === "") return text;
  return text === "" ? piece : `${text} ${piece}`;
}

// A description line framed as "-- Wages --" reads "Wages".
const FRAME = /^-+(?=\s|$)|(?:^|\s)-+$/g;

function unframed(piece: string): string {
  const last = piece.length - 1;
  return piece.charCodeAt(0) === 45 || piece.charCodeAt(last) === 45 ? piece.replace(FRAME, "").trim() : piece;
}

function describe(reading: Reading): void {
  const field = reading.field;
  if (field.kind === "word" || field.kind === "text") {
    field.description = reading.before || reading.above;
    return;
  }
  field.description = (reading.keyWords ? "" : reading.before) || reading.after || reading.above;
  field.kind = listKind(reading.entries, field.description);
}

// Bounds found by scanning one line: comment pieces and the stretches outside
// comments before the first ";". Kept between calls: the reading is not re-entered.
const pieceFrom: number[] = [];
const pieceTo: number[] = [];
const pieceAfter: boolean[] = [];
const gapFrom: number[] = [];
const gapTo: number[] = [];

/** Every value line of the text as a field, in line order. Never throws; unreadable lines are passed over. */
export function parseTemplate(text: string): TemplateField[] {
  // This runs on every keystroke, so it reads the text in place by positions
  // and cuts out only the strings that end up in a field or a heading.
  const fields: TemplateField[] = [];
  const length = text.length;
  beginLineStarts(text);
  let section = DEFAULT_SECTION;
  // Where the next "{", "}", ";" and "---" stand, at or after where each was last
  // looked for (the text's length when there is none). Lines only move forward,
  // so each search starts past the previous find and together they read the
  // text once, whatever the lines hold.
  let nextOpen = -1;
  let nextClose = -1;
  let nextSemicolon = -1;
  let nextDashes = -1;
  // The other characters that end the grammar's ".": CR, U+2028 and U+2029.
  let nextCr = -1;
  let nextLineSeparator = -1;
  let nextParagraphSeparator = -1;

  // The line starts inside a comment opened on an earlier line, whose text goes to `sink`.
  let inComment = false;
  let sink = TO_NOTHING;
  let sinkEntry: FieldEntry | null = null;
  let sinkReading: Reading | null = null;
  // A list read down to its ";", and a key without ";" whose next lines tell word from list.
  let list: Reading | null = null;
  let pending: Reading | null = null;
  // The comment lines right above the current line, joined; live while no other line came between.
  let above = "";
  let aboveLive = false;

  // The helpers below take the line's counts of pieces and stretches as arguments:
  // kept out of their shared state, the main loop holds them in registers.
  const hasWords = (gaps: number): boolean => {
    for (let g = 0; g < gaps; g++) {
      for (let i = gapFrom[g]; i < gapTo[g]; i++) if (!isWhiteSpace(text.charCodeAt(i))) return true;
    }
    return false;
  };

  const words = (gaps: number): string => {
    let from = gapFrom[0];
    let to = gapTo[gaps - 1];
    while (from < to && isWhiteSpace(text.charCodeAt(from))) from++;
    while (to > from && isWhiteSpace(text.charCodeAt(to - 1))) to--;
    if (gaps === 1) {
      // Words apart by single spaces are already as joined; only other white space is replaced.
      for (let i = from; i < to; i++) {
        const code = text.charCodeAt(i);
        if (isWhiteSpace(code) && (code !== 32 || isWhiteSpace(text.charCodeAt(i + 1)))) {
          return text.slice(from, to).replace(/\s+/g, " ");
        }
      }
      return text.slice(from, to);
    }
    let all = "";
    for (let g = 0; g < gaps; g++) all += ` ${text.slice(gapFrom[g], gapTo[g])}`;
    return all.trim().replace(/\s+/g, " ");
  };

  // The text of the line's own comments (a key line never starts inside one):
  // all of them, or those before or after its ";"; framing hyphens off unless raw.
  // The line's comment as the field holds it is the same text most of the time.
  const piecesText = (pieces: number, which: number, comment: string, commentFrom: number, commentTo: number): string => {
    let all = "";
    for (let p = 0; p < pieces; p++) {
      if (which === BEFORE || which === BEFORE_RAW ? pieceAfter[p] : which === AFTER && !pieceAfter[p]) continue;
      let from = pieceFrom[p];
      let to = pieceTo[p];
      while (from < to && isWhiteSpace(text.charCodeAt(from))) from++;
      while (to > from && isWhiteSpace(text.charCodeAt(to - 1))) to--;
      if (from === to) continue;
      const piece = from === commentFrom && to === commentTo ? comment : text.slice(from, to);
      all = joined(all, which === BEFORE_RAW ? piece : unframed(piece));
    }
    return all;
  };

  const pour = (to: number, entry: FieldEntry | null, reading: Reading | null, piece: number): void => {
    if (to === TO_NOTHING) return;
    const words = text.slice(pieceFrom[piece], pieceTo[piece]).trim();
    if (to === TO_NOTE) {
      entry!.note = joined(entry!.note, words);
    } else if (to === TO_ABOVE) {
      above = joined(above, unframed(words));
    } else {
      if (to === TO_BEFORE) reading!.before = joined(reading!.before, unframed(words));
      else reading!.after = joined(reading!.after, unframed(words));
      if (reading!.done) describe(reading!);
    }
  };

  // Pours the line's pieces: one that goes on from an earlier line to where that
  // comment goes, the others by where they stand; the last piece's place is where
  // a comment going on to the next line goes.
  const pourLine = (
    pieces: number,
    startsInComment: boolean,
    endsInComment: boolean,
    before: number,
    after: number,
    entry: FieldEntry | null,
    reading: Reading | null,
  ): void => {
    if (pieces === 0) return;
    let to = TO_NOTHING;
    let toEntry: FieldEntry | null = null;
    let toReading: Reading | null = null;
    for (let p = 0; p < pieces; p++) {
      if (p === 0 && startsInComment) {
        to = sink;
        toEntry = sinkEntry;
        toReading = sinkReading;
      } else {
        to = pieceAfter[p] ? after : before;
        toEntry = entry;
        toReading = reading;
      }
      pour(to, toEntry, toReading, p);
    }
    // The sink is read only on a line that starts inside a comment, so it is set only for one.
    if (endsInComment) {
      sink = to;
      sinkEntry = toEntry;
      sinkReading = toReading;
    }
  };

  const finish = (reading: Reading): void => {
    reading.done = true;
    reading.field.entries = reading.entries.length > 0 ? reading.entries : NO_ENTRIES;
    describe(reading);
  };

  // An undecided key becomes a list: its key line's words are the first entry, with its comment as their note.
  const openList = (reading: Reading): void => {
    const field = reading.field;
    field.kind = "amounts";
    if (reading.keyWords) {
      const first: FieldEntry = { value: reading.keyValue, note: reading.before, lineIndex: field.lineIndex };
      reading.before = "";
      reading.entries.push(first);
      if (sink === TO_BEFORE && sinkReading === reading) {
        sink = TO_NOTE;
        sinkEntry = first;
      }
    }
    if (reading.held !== null) reading.entries.push(...reading.held);
  };

  // The main loop reads through its own name for the text: the helpers above
  // share theirs, which the engine then keeps in memory rather than in a register.
  const source = text;
  let lineStart = 0;
  for (let lineIndex = 0; ; lineIndex++) {
    const lineFeed = source.indexOf("\n", lineStart);
    const isLast = lineFeed < 0;
    let lineEnd = isLast ? length : lineFeed;
    // A CR right before the LF belongs to the break; at the very end it stays.
    if (!isLast && lineEnd > lineStart && source.charCodeAt(lineEnd - 1) === 13) lineEnd--;
    const nextLine = lineFeed + 1;
    const startsInComment = inComment;

    // The line's own comment: first "{" and last "}" of the line; and its heading.
    let open = -1;
    let commentFrom = 0;
    let commentTo = 0;
    let close = -1;
    let heading = "";
    if (!startsInComment) {
      if (nextOpen < lineStart) {
        nextOpen = source.indexOf("{", lineStart);
        if (nextOpen < 0) nextOpen = length;
      }
      if (nextOpen < lineEnd) {
        open = nextOpen;
        // The last "}" if it stands after the "{": looked for from the end, where
        // it usually is (lastIndexOf is slow to call), and never further back than the "{".
        close = lineEnd - 1;
        while (close > open && source.charCodeAt(close) !== 125 /* } */) close--;
        if (close === open) close = -1;
      }
      if (close >= 0) {
        commentFrom = open + 1;
        commentTo = close;
        while (commentFrom < commentTo && isWhiteSpace(source.charCodeAt(commentFrom))) commentFrom++;
        while (commentTo > commentFrom && isWhiteSpace(source.charCodeAt(commentTo - 1))) commentTo--;
        // Trimming takes no hyphen, so "---" in the comment is "---" between the braces.
        if (nextDashes <= open) {
          nextDashes = source.indexOf("---", open + 1);
          if (nextDashes < 0) nextDashes = length;
        }
        if (nextDashes + 3 <= close) heading = headingAt(source, commentFrom, commentTo);
      }
    }

    // The value-line grammar ^(\s*)([A-Za-z][^\s{;]*)([ \t]*)(.*)$ by hand: a key is one
    // whole word, as the solvers compare it, every character up to white space, a
    // comment's "{" or a list's ";". Every group is greedy and the first attempt is the
    // only one that can succeed, so a left-to-right scan gives its groups without the
    // backtracking that turns quadratic on a long key before a CR. A blank line, ";"
    // alone and lines opening with "{", "}" or "#" all fail its first letter test.
    // Inside a list no line is a key.
    let keyStart = lineStart;
    let keyEnd = lineStart;
    let restStart = lineStart;
    let keyLike = false;
    let isKey = false;
    let colon = false;
    let underscore = false;
    if (!startsInComment && list === null) {
      while (keyStart < lineEnd && isWhiteSpace(source.charCodeAt(keyStart))) keyStart++;
      keyLike = keyStart < lineEnd && isAsciiLetter(source.charCodeAt(keyStart));
      if (keyLike && heading === "") {
        keyEnd = keyStart + 1;
        while (keyEnd < lineEnd) {
          const code = source.charCodeAt(keyEnd);
          if (code === 123 /* { */ || code === 59 /* ; */ || isWhiteSpace(code)) break;
          if (code === 95 /* _ */) underscore = true;
          keyEnd++;
        }
        colon = source.charCodeAt(keyEnd - 1) === 58; /* : */
        restStart = keyEnd;
        while (restStart < lineEnd) {
          const code = source.charCodeAt(restStart);
          if (code !== 32 && code !== 9) break;
          restStart++;
        }
        if (nextCr < restStart) nextCr = nextLoneCr(source, restStart);
        if (nextLineSeparator < restStart) {
          nextLineSeparator = source.indexOf("\u2028", restStart);
          if (nextLineSeparator < 0) nextLineSeparator = length;
        }
        if (nextParagraphSeparator < restStart) {
          nextParagraphSeparator = source.indexOf("\u2029", restStart);
          if (nextParagraphSeparator < 0) nextParagraphSeparator = length;
        }
        const readable = nextCr >= lineEnd && nextLineSeparator >= lineEnd && nextParagraphSeparator >= lineEnd;
        if (!readable) restStart = lineStart;
        else isKey = !source.startsWith("Title:", keyStart);
      }
    }

    // The solvers' reading of the rest of the line: a comment runs from "{" to the
    // next "}", wherever it is; the line's first ";" outside comments ends a list.
    let pieces = 0;
    let gaps = 0;
    let semicolon = -1;
    let endsInComment = false;
    for (let at = restStart, inside = startsInComment; ; ) {
      if (inside) {
        if (nextClose < at) {
          nextClose = source.indexOf("}", at);
          if (nextClose < 0) nextClose = length;
        }
        const end = nextClose < lineEnd ? nextClose : lineEnd;
        pieceFrom[pieces] = at;
        pieceTo[pieces] = end;
        pieceAfter[pieces++] = semicolon >= 0;
        if (end === lineEnd) {
          endsInComment = true;
          break;
        }
        at = end + 1;
        inside = false;
      } else {
        if (nextOpen < at) {
          nextOpen = source.indexOf("{", at);
          if (nextOpen < 0) nextOpen = length;
        }
        const open = nextOpen < lineEnd ? nextOpen : lineEnd;
        if (semicolon < 0) {
          if (nextSemicolon < at) {
            nextSemicolon = source.indexOf(";", at);
            if (nextSemicolon < 0) nextSemicolon = length;
          }
          const end = nextSemicolon < open ? nextSemicolon : open;
          if (end > at) {
            gapFrom[gaps] = at;
            gapTo[gaps++] = end;
          }
          if (nextSemicolon < open) semicolon = nextSemicolon;
        }
        if (open === lineEnd) break;
        at = open + 1;
        inside = true;
      }
    }
    inComment = endsInComment;
    const wordy = gaps > 0 && hasWords(gaps);

    // An undecided key is one word when the next line that holds words starts
    // with a key; when it goes on with other words or a ";", it is a list.
    if (pending !== null) {
      if (keyLike || (heading !== "" && wordy)) {
        finish(pending);
        pending = null;
      } else if (wordy || semicolon >= 0) {
        const code = source.charCodeAt(keyStart);
        if (semicolon < 0 && !startsInComment && (code === 35 /* # */ || code === 125) /* } */) {
          // A line opening with "#" or "}" is a note, unless the key above turns out a list: then it is words the solver reads.
          const entry: FieldEntry = { value: words(gaps), note: "", lineIndex };
          (pending.held ??= []).push(entry);
          pourLine(pieces, startsInComment, endsInComment, TO_NOTE, TO_NOTE, entry, null);
          aboveLive = false;
          if (isLast) break;
          lineStart = nextLine;
          continue;
        }
        openList(pending);
        list = pending;
        pending = null;
      }
    }

    if (list !== null) {
      // Every line down to the ";" belongs to the list; each that holds words is an entry.
      const reading: Reading = list;
      let entry: FieldEntry | null = null;
      if (wordy) {
        entry = { value: words(gaps), note: "", lineIndex };
        reading.entries.push(entry);
      }
      if (heading !== "") section = heading;
      pourLine(pieces, startsInComment, endsInComment, entry === null ? TO_NOTHING : TO_NOTE, TO_AFTER, entry, reading);
      if (semicolon >= 0) {
        finish(reading);
        list = null;
      }
      aboveLive = false;
    } else if (heading !== "") {
      // A heading wins over everything else, even on a line that begins with a key.
      section = heading;
      pourLine(pieces, startsInComment, endsInComment, TO_NOTHING, TO_NOTHING, null, null);
      aboveLive = false;
    } else if (isKey) {
      const key = source.slice(keyStart, keyEnd);
      let label = key;
      if (colon) label = source.slice(keyStart, keyEnd - 1);
      if (underscore) label = label.replaceAll("_", " ");
      // The value is the rest up to its first ";" or "{".
      const valueLimit = open >= 0 ? open : lineEnd;
      let cut = restStart;
      while (cut < valueLimit && source.charCodeAt(cut) !== 59 /* ; */) cut++;
      let valueStart = restStart;
      let valueEnd = cut;
      while (valueStart < valueEnd && isWhiteSpace(source.charCodeAt(valueStart))) valueStart++;
      while (valueEnd > valueStart && isWhiteSpace(source.charCodeAt(valueEnd - 1))) valueEnd--;
      const field: TemplateField = {
        id: idPrefix(lineIndex) + key,
        key,
        label,
        value: valueEnd > valueStart ? source.slice(valueStart, valueEnd) : "",
        comment: commentTo > commentFrom ? source.slice(commentFrom, commentTo) : "",
        section,
        lineIndex,
        prefix: keyStart > lineStart ? source.slice(lineStart, keyStart) : "",
        separator: separatorOf(source, keyEnd, restStart),
        suffix: cut < lineEnd ? source.slice(cut, lineEnd) : "",
        kind: colon ? "text" : "word",
        entries: NO_ENTRIES,
        description: "",
      };
      fields.push(field);
      noteLineStart(lineIndex, lineStart);
      const aboveKey = aboveLive ? above : "";
      const value = wordy ? words(gaps) : "";
      if (!endsInComment && (colon || semicolon >= 0)) {
        // The field ends on its own line: its description is read here and now.
        if (colon) {
          // A text line takes the rest of its line; its comment, wherever it stands, describes it.
          field.kind = "text";
          field.description = piecesText(pieces, BOTH, field.comment, commentFrom, commentTo) || aboveKey;
        } else {
          const { comment } = field;
          let entries: readonly FieldEntry[] = NO_ENTRIES;
          if (pieces === 0 || (pieces === 1 && pieceFrom[0] === open + 1 && pieceTo[0] === close)) {
            // No comment, or only the line's own: it is the note or the description as it stands.
            const afterSemicolon = pieces === 1 && pieceAfter[0];
            if (wordy) entries = [{ value, note: afterSemicolon ? "" : comment, lineIndex }];
            field.description = (wordy && !afterSemicolon ? "" : unframed(comment)) || aboveKey;
          } else {
            if (wordy) entries = [{ value, note: piecesText(pieces, BEFORE_RAW, comment, commentFrom, commentTo), lineIndex }];
            field.description =
              (wordy ? "" : piecesText(pieces, BEFORE, comment, commentFrom, commentTo)) ||
              piecesText(pieces, AFTER, comment, commentFrom, commentTo) ||
              aboveKey;
          }
          field.entries = entries;
          field.kind = listKind(entries, field.description);
        }
      } else {
        const reading: Reading = {
          field,
          entries: [],
          before: "",
          after: "",
          above: aboveKey,
          keyWords: wordy,
          keyValue: value,
          held: null,
          done: false,
        };
        if (colon) {
          reading.done = true;
          pourLine(pieces, false, endsInComment, TO_BEFORE, TO_BEFORE, null, reading);
          describe(reading);
        } else if (semicolon >= 0) {
          field.kind = "amounts";
          let entry: FieldEntry | null = null;
          if (wordy) {
            entry = { value, note: "", lineIndex };
            reading.entries.push(entry);
          }
          pourLine(pieces, false, endsInComment, entry === null ? TO_BEFORE : TO_NOTE, TO_AFTER, entry, reading);
          finish(reading);
        } else {
          pourLine(pieces, false, endsInComment, TO_BEFORE, TO_BEFORE, null, reading);
          pending = reading;
        }
      }
      aboveLive = false;
    } else if (!keyLike && !wordy && semicolon < 0 && pieces > 0 && (!startsInComment || sink === TO_ABOVE)) {
      // A comment line: with the comment lines right above it, the description of a key below.
      if (!startsInComment && !aboveLive) above = "";
      pourLine(pieces, startsInComment, endsInComment, TO_ABOVE, TO_ABOVE, null, null);
      aboveLive = true;
    } else {
      pourLine(pieces, startsInComment, endsInComment, TO_NOTHING, TO_NOTHING, null, null);
      aboveLive = false;
    }

    if (isLast) break;
    lineStart = nextLine;
  }
  if (pending !== null) finish(pending);
  if (list !== null) finish(list);
  return fields;
}

/** Groups in order of first appearance; fields of equal section text share one group. */
export function groupBySection(fields: readonly TemplateField[]): FieldGroup[] {
  const groups: FieldGroup[] = [];
  const bySection = new Map<string, FieldGroup>();
  let group: FieldGroup | undefined;
  for (const field of fields) {
    // Fields of one section mostly stand together: skip the look-up for them.
    if (group === undefined || group.section !== field.section) group = bySection.get(field.section);
    if (group === undefined) {
      group = { section: field.section, fields: [] };
      bySection.set(field.section, group);
      groups.push(group);
    }
    group.fields.push(field);
  }
  return groups;
}

/** Fields whose key, label, comment and section, joined by spaces, contain the trimmed search (any case). */
export function filterFields(fields: readonly TemplateField[], search: string): TemplateField[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return fields.slice();
  return fields.filter((field) =>
    `${field.key} ${field.label} ${field.comment} ${field.section}`.toLowerCase().includes(needle),
  );
}
