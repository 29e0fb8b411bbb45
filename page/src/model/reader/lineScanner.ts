// One pass over a text's lines as the solvers read them: where each line ends,
// its own comment and heading, its key, and the comment pieces and the stretches
// outside comments before its first ";". A comment runs from "{" to the next "}"
// over any number of lines. The scan runs on every keystroke, so it works on
// positions in place and cuts out no strings but a heading's.

import { headingAt } from "./comments";
import { isWhiteSpace } from "./whiteSpace";

function isAsciiLetter(code: number): boolean {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

// The first character at or after `from` that ends the grammar's "." inside a
// line: a CR that is not part of a CR LF break; the text's length when none.
function nextLoneCr(text: string, from: number): number {
  let cr = text.indexOf("\r", from);
  while (cr >= 0 && text.charCodeAt(cr + 1) === 10) cr = text.indexOf("\r", cr + 2);
  return cr < 0 ? text.length : cr;
}

/** Reads the lines of one text in order; after each `scan`, its fields describe that line. */
export class LineScanner {
  readonly text: string;
  private readonly length: number;
  // Where the next "{", "}", ";" and "---" stand, at or after where each was last
  // looked for (the text's length when there is none). Lines only move forward,
  // so each search starts past the previous find and together they read the
  // text once, whatever the lines hold.
  private nextOpen = -1;
  private nextClose = -1;
  private nextSemicolon = -1;
  private nextDashes = -1;
  // The other characters that end the grammar's ".": CR, U+2028 and U+2029.
  private nextCr = -1;
  private nextLineSeparator = -1;
  private nextParagraphSeparator = -1;

  /** The line starts inside a comment opened on an earlier line. */
  startsInComment = false;
  /** A comment opened on this line goes on to the next. */
  endsInComment = false;
  lineStart = 0;
  /** End of the line's text, before its CR LF or LF. */
  lineEnd = 0;
  /** Where the next line starts. */
  nextLine = 0;
  isLast = false;
  /** The line's first "{" and last "}" after it (-1 when none), and the trimmed text between. */
  open = -1;
  close = -1;
  commentFrom = 0;
  commentTo = 0;
  /** The section heading the line's own comment makes, or "". */
  heading = "";
  /** The line opens with a letter; it is a key line when `isKey`. */
  keyLike = false;
  isKey = false;
  keyStart = 0;
  keyEnd = 0;
  /** Where the rest after the key and its spaces and tabs starts. */
  restStart = 0;
  /** The key ends in ":" / holds "_". */
  colon = false;
  underscore = false;
  /** Comment pieces of the line, with whether each stands after the line's first ";". */
  pieces = 0;
  readonly pieceFrom: number[] = [];
  readonly pieceTo: number[] = [];
  readonly pieceAfter: boolean[] = [];
  /** Stretches outside comments before the line's first ";". */
  gaps = 0;
  readonly gapFrom: number[] = [];
  readonly gapTo: number[] = [];
  /** The line's first ";" outside comments, or -1. */
  semicolon = -1;
  /** The line holds words outside comments before its ";". */
  wordy = false;

  constructor(text: string) {
    this.text = text;
    this.length = text.length;
  }

  /** Reads the line at `lineStart`; inside a list (`inList`) no line is a key. */
  scan(lineStart: number, inList: boolean): void {
    const source = this.text;
    const length = this.length;
    const lineFeed = source.indexOf("\n", lineStart);
    const isLast = lineFeed < 0;
    let lineEnd = isLast ? length : lineFeed;
    // A CR right before the LF belongs to the break; at the very end it stays.
    if (!isLast && lineEnd > lineStart && source.charCodeAt(lineEnd - 1) === 13) lineEnd--;
    const startsInComment = this.endsInComment;
    this.startsInComment = startsInComment;
    this.lineStart = lineStart;
    this.lineEnd = lineEnd;
    this.nextLine = lineFeed + 1;
    this.isLast = isLast;
    // Held in locals while the line is read, and put back at its end.
    let nextOpen = this.nextOpen;
    let nextClose = this.nextClose;
    let nextSemicolon = this.nextSemicolon;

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
        if (this.nextDashes <= open) {
          const dashes = source.indexOf("---", open + 1);
          this.nextDashes = dashes < 0 ? length : dashes;
        }
        if (this.nextDashes + 3 <= close) heading = headingAt(source, commentFrom, commentTo);
      }
    }
    this.open = open;
    this.close = close;
    this.commentFrom = commentFrom;
    this.commentTo = commentTo;
    this.heading = heading;

    // The value-line grammar ^(\s*)([A-Za-z][^\s{;]*)([ \t]*)(.*)$ by hand: a key is one
    // whole word, as the solvers compare it, every character up to white space, a
    // comment's "{" or a list's ";". Every group is greedy and the first attempt is the
    // only one that can succeed, so a left-to-right scan gives its groups without the
    // backtracking that turns quadratic on a long key before a CR. A blank line, ";"
    // alone and lines opening with "{", "}" or "#" all fail its first letter test.
    let keyStart = lineStart;
    let keyEnd = lineStart;
    let restStart = lineStart;
    let keyLike = false;
    let isKey = false;
    let colon = false;
    let underscore = false;
    if (!startsInComment && !inList) {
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
        if (this.nextCr < restStart) this.nextCr = nextLoneCr(source, restStart);
        if (this.nextLineSeparator < restStart) {
          const at = source.indexOf("\u2028", restStart);
          this.nextLineSeparator = at < 0 ? length : at;
        }
        if (this.nextParagraphSeparator < restStart) {
          const at = source.indexOf("\u2029", restStart);
          this.nextParagraphSeparator = at < 0 ? length : at;
        }
        const readable =
          this.nextCr >= lineEnd && this.nextLineSeparator >= lineEnd && this.nextParagraphSeparator >= lineEnd;
        if (!readable) restStart = lineStart;
        else isKey = !source.startsWith("Title:", keyStart);
      }
    }
    this.keyLike = keyLike;
    this.isKey = isKey;
    this.keyStart = keyStart;
    this.keyEnd = keyEnd;
    this.restStart = restStart;
    this.colon = colon;
    this.underscore = underscore;

    // The solvers' reading of the rest of the line: a comment runs from "{" to the
    // next "}", wherever it is; the line's first ";" outside comments ends a list.
    const pieceFrom = this.pieceFrom;
    const pieceTo = this.pieceTo;
    const pieceAfter = this.pieceAfter;
    const gapFrom = this.gapFrom;
    const gapTo = this.gapTo;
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
    this.nextOpen = nextOpen;
    this.nextClose = nextClose;
    this.nextSemicolon = nextSemicolon;
    this.pieces = pieces;
    this.gaps = gaps;
    this.semicolon = semicolon;
    this.endsInComment = endsInComment;
    let wordy = false;
    for (let g = 0; g < gaps && !wordy; g++) {
      for (let i = gapFrom[g]; i < gapTo[g]; i++) {
        if (!isWhiteSpace(source.charCodeAt(i))) {
          wordy = true;
          break;
        }
      }
    }
    this.wordy = wordy;
  }

  /** Those words, joined by single spaces. */
  words(): string {
    const text = this.text;
    const gaps = this.gaps;
    let from = this.gapFrom[0];
    let to = this.gapTo[gaps - 1];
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
    for (let g = 0; g < gaps; g++) all += ` ${text.slice(this.gapFrom[g], this.gapTo[g])}`;
    return all.trim().replace(/\s+/g, " ");
  }
}
