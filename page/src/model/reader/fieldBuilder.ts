// Fields from scanned key lines: a field that ends on its key line is made whole
// there; a list or a key whose next lines decide it is handed back as a reading
// for the lines below to complete.

import { listKind, type FieldEntry } from "../entries";
import type { TemplateField } from "../templateField";
import {
  AFTER,
  BEFORE,
  BEFORE_RAW,
  BOTH,
  type CommentFlow,
  piecesText,
  TO_AFTER,
  TO_BEFORE,
  TO_NOTE,
  unframed,
} from "./comments";
import type { LineScanner } from "./lineScanner";
import { describe, finish, NO_ENTRIES, type Reading } from "./reading";
import { isWhiteSpace } from "./whiteSpace";

// The separators templates mostly use, shared rather than cut out for every
// field: fewer small strings for the collector to copy while the list is young.
function separatorOf(text: string, from: number, to: number): string {
  const first = text.charCodeAt(from);
  if (to - from === 1) return first === 9 ? "\t" : " ";
  if (to - from === 2 && text.charCodeAt(from + 1) === first) return first === 9 ? "\t\t" : "  ";
  return to === from ? "\t" : text.slice(from, to);
}

// The "N:" that starts the id of a field on line N, made once per line number and
// kept: on every keystroke each field needs its id again. Only ever grows with
// the same strings, so no reading depends on another.
const ID_PREFIXES: string[] = [];

function idPrefix(lineIndex: number): string {
  return ID_PREFIXES[lineIndex] ?? makeIdPrefix(lineIndex);
}

function makeIdPrefix(lineIndex: number): string {
  // Filled in order up to the line, so that the list stays packed.
  for (let line = ID_PREFIXES.length; line <= lineIndex; line++) ID_PREFIXES.push(`${line}:`);
  return ID_PREFIXES[lineIndex];
}

/**
 * The field of the scanned key line, added to `fields`. Returns its reading when
 * the lines below still belong to it or decide it (an open list, or a key
 * without ";" that may be one word or a list), else null.
 */
export function readKeyLine(
  line: LineScanner,
  lineIndex: number,
  section: string,
  wordy: boolean,
  flow: CommentFlow,
  fields: TemplateField[],
): Reading | null {
  const source = line.text;
  const { keyStart, keyEnd, restStart, lineStart, lineEnd, open, commentFrom, commentTo, colon } = line;
  const key = source.slice(keyStart, keyEnd);
  let label = key;
  if (colon) label = source.slice(keyStart, keyEnd - 1);
  if (line.underscore) label = label.replaceAll("_", " ");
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
  const aboveKey = flow.aboveLive ? flow.above : "";
  const value = wordy ? line.words() : "";
  const semicolon = line.semicolon;
  if (!line.endsInComment && (colon || semicolon >= 0)) {
    // The field ends on its own line: its description is read here and now.
    if (colon) {
      // A text line takes the rest of its line; its comment, wherever it stands, describes it.
      field.kind = "text";
      field.description = piecesText(line, BOTH, field.comment) || aboveKey;
    } else {
      const { comment } = field;
      const pieces = line.pieces;
      let entries: readonly FieldEntry[] = NO_ENTRIES;
      if (pieces === 0 || (pieces === 1 && line.pieceFrom[0] === open + 1 && line.pieceTo[0] === line.close)) {
        // No comment, or only the line's own: it is the note or the description as it stands.
        const afterSemicolon = pieces === 1 && line.pieceAfter[0];
        if (wordy) entries = [{ value, note: afterSemicolon ? "" : comment, lineIndex }];
        field.description = (wordy && !afterSemicolon ? "" : unframed(comment)) || aboveKey;
      } else {
        if (wordy) entries = [{ value, note: piecesText(line, BEFORE_RAW, comment), lineIndex }];
        field.description =
          (wordy ? "" : piecesText(line, BEFORE, comment)) || piecesText(line, AFTER, comment) || aboveKey;
      }
      field.entries = entries;
      field.kind = listKind(entries, field.description);
    }
    return null;
  }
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
    flow.pourLine(line, TO_BEFORE, TO_BEFORE, null, reading);
    describe(reading);
    return null;
  }
  if (semicolon >= 0) {
    field.kind = "amounts";
    let entry: FieldEntry | null = null;
    if (wordy) {
      entry = { value, note: "", lineIndex };
      reading.entries.push(entry);
    }
    flow.pourLine(line, entry === null ? TO_BEFORE : TO_NOTE, TO_AFTER, entry, reading);
    finish(reading);
    return null;
  }
  flow.pourLine(line, TO_BEFORE, TO_BEFORE, null, reading);
  return reading;
}

// An undecided key becomes a list: its key line's words are the first entry, with its comment as their note.
export function openList(reading: Reading, flow: CommentFlow): void {
  const field = reading.field;
  field.kind = "amounts";
  if (reading.keyWords) {
    const first: FieldEntry = { value: reading.keyValue, note: reading.before, lineIndex: field.lineIndex };
    reading.before = "";
    reading.entries.push(first);
    if (flow.sink === TO_BEFORE && flow.sinkReading === reading) {
      flow.sink = TO_NOTE;
      flow.sinkEntry = first;
    }
  }
  if (reading.held !== null) reading.entries.push(...reading.held);
}
