// Where the key lines of the text read last start. Writing a field back into that
// same text then finds its line at once instead of counting line breaks from the
// top, which on a long return costs more than the rest of the keystroke's rewrite.
// Only positions are kept, each with its line number, so a lookup answers for the
// text and line asked about and never for a field object that may have changed.

let known: string | null = null;
let lines = new Int32Array(1024);
let starts = new Int32Array(1024);
let count = 0;

/** Forgets the positions of the text before and starts noting those of `text`. */
export function beginLineStarts(text: string): void {
  known = text;
  count = 0;
}

/** Notes where line `lineIndex` starts; lines are noted in increasing order. */
export function noteLineStart(lineIndex: number, start: number): void {
  if (count === lines.length) {
    const moreLines = new Int32Array(count * 2);
    const moreStarts = new Int32Array(count * 2);
    moreLines.set(lines);
    moreStarts.set(starts);
    lines = moreLines;
    starts = moreStarts;
  }
  lines[count] = lineIndex;
  starts[count++] = start;
}

/** Where line `lineIndex` of `text` starts when it was noted for this text; -1 when it was not. */
export function knownLineStart(text: string, lineIndex: number): number {
  if (count === 0 || text !== known) return -1;
  let low = 0;
  let high = count - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const at = lines[middle];
    if (at === lineIndex) return starts[middle];
    if (at < lineIndex) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}
