// Comments as the solvers read them: "{" to the next "}", over any number of
// lines. A comment's words describe a field, note an entry, or make a section
// heading; which depends on where it stands, and a comment going on over later
// lines keeps going where it began.

import type { FieldEntry } from "../entries";
import type { LineScanner } from "./lineScanner";
import { describe, type Reading } from "./reading";
import { isWhiteSpace } from "./whiteSpace";

function headingWords(comment: string): string {
  return comment.replace(/-+/g, " ").replace(/\s+/g, " ").trim();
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
export function headingAt(text: string, from: number, to: number): string {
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

export function joined(text: string, piece: string): string {
  if (piece === "") return text;
  return text === "" ? piece : `${text} ${piece}`;
}

// A description line framed as "-- Wages --" reads "Wages".
const FRAME = /^-+(?=\s|$)|(?:^|\s)-+$/g;

export function unframed(piece: string): string {
  const last = piece.length - 1;
  return piece.charCodeAt(0) === 45 || piece.charCodeAt(last) === 45 ? piece.replace(FRAME, "").trim() : piece;
}

// Where the text of a comment goes, also when it goes on over later lines.
export const TO_NOTHING = 0;
export const TO_ABOVE = 1;
export const TO_NOTE = 2;
export const TO_BEFORE = 3;
export const TO_AFTER = 4;

// Which of a line's comments piecesText takes.
export const BOTH = 0;
export const BEFORE = 1;
export const BEFORE_RAW = 2;
export const AFTER = 3;

/**
 * The text of the scanned line's own comments (a key line never starts inside
 * one): all of them, or those before or after its ";"; framing hyphens off
 * unless raw. `comment`, the line's comment as the field holds it, is the same
 * text most of the time and is then used as it is.
 */
export function piecesText(line: LineScanner, which: number, comment: string): string {
  const text = line.text;
  let all = "";
  for (let p = 0; p < line.pieces; p++) {
    if (which === BEFORE || which === BEFORE_RAW ? line.pieceAfter[p] : which === AFTER && !line.pieceAfter[p]) continue;
    let from = line.pieceFrom[p];
    let to = line.pieceTo[p];
    while (from < to && isWhiteSpace(text.charCodeAt(from))) from++;
    while (to > from && isWhiteSpace(text.charCodeAt(to - 1))) to--;
    if (from === to) continue;
    const piece = from === line.commentFrom && to === line.commentTo ? comment : text.slice(from, to);
    all = joined(all, which === BEFORE_RAW ? piece : unframed(piece));
  }
  return all;
}

/** Where the comments of the lines read so far went, and the comment lines right above the current one. */
export class CommentFlow {
  // Where the text of a comment that goes on to the next line goes.
  sink = TO_NOTHING;
  sinkEntry: FieldEntry | null = null;
  sinkReading: Reading | null = null;
  /** The comment lines right above the current line, joined; live while no other line came between. */
  above = "";
  aboveLive = false;

  private pour(line: LineScanner, to: number, entry: FieldEntry | null, reading: Reading | null, piece: number): void {
    if (to === TO_NOTHING) return;
    const words = line.text.slice(line.pieceFrom[piece], line.pieceTo[piece]).trim();
    if (to === TO_NOTE) {
      entry!.note = joined(entry!.note, words);
    } else if (to === TO_ABOVE) {
      this.above = joined(this.above, unframed(words));
    } else {
      if (to === TO_BEFORE) reading!.before = joined(reading!.before, unframed(words));
      else reading!.after = joined(reading!.after, unframed(words));
      if (reading!.done) describe(reading!);
    }
  }

  /**
   * Pours the scanned line's pieces: one that goes on from an earlier line to
   * where that comment goes, the others by where they stand (`before` or `after`
   * the line's ";"); the last piece's place is where a comment going on to the
   * next line goes.
   */
  pourLine(
    line: LineScanner,
    before: number,
    after: number,
    entry: FieldEntry | null,
    reading: Reading | null,
  ): void {
    const pieces = line.pieces;
    if (pieces === 0) return;
    let to = TO_NOTHING;
    let toEntry: FieldEntry | null = null;
    let toReading: Reading | null = null;
    for (let p = 0; p < pieces; p++) {
      if (p === 0 && line.startsInComment) {
        to = this.sink;
        toEntry = this.sinkEntry;
        toReading = this.sinkReading;
      } else {
        to = line.pieceAfter[p] ? after : before;
        toEntry = entry;
        toReading = reading;
      }
      this.pour(line, to, toEntry, toReading, p);
    }
    // The sink is read only on a line that starts inside a comment, so it is set only for one.
    if (line.endsInComment) {
      this.sink = to;
      this.sinkEntry = toEntry;
      this.sinkReading = toReading;
    }
  }
}
