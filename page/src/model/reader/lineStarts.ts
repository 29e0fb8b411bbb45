// Where the key lines of one reading start. Writing a field back into that same
// text then finds its line at once instead of counting line breaks from the top,
// which on a long return costs more than the rest of the keystroke's rewrite.
// Only positions are kept, each with its line number, so a lookup answers for the
// text and line asked about and never for a field object that may have changed.

/** Notes key-line starts in increasing line order while a text is read. */
export class LineStartsNoter {
  private lines = new Int32Array(256);
  private starts = new Int32Array(256);
  private count = 0;

  note(lineIndex: number, start: number): void {
    if (this.count === this.lines.length) {
      const moreLines = new Int32Array(this.count * 2);
      const moreStarts = new Int32Array(this.count * 2);
      moreLines.set(this.lines);
      moreStarts.set(this.starts);
      this.lines = moreLines;
      this.starts = moreStarts;
    }
    this.lines[this.count] = lineIndex;
    this.starts[this.count++] = start;
  }

  /** The positions noted, fixed from here on, for `text`. */
  done(text: string): LineStarts {
    return new LineStarts(text, this.lines, this.starts, this.count);
  }
}

/** The key-line starts of one text, as read; never changes. */
export class LineStarts {
  readonly #text: string;
  readonly #lines: Int32Array;
  readonly #starts: Int32Array;
  readonly #count: number;

  constructor(text: string, lines: Int32Array, starts: Int32Array, count: number) {
    this.#text = text;
    this.#lines = lines;
    this.#starts = starts;
    this.#count = count;
    Object.freeze(this);
  }

  /** Where line `lineIndex` of `text` starts when it is a key line of this very text; -1 otherwise. */
  of(text: string, lineIndex: number): number {
    if (this.#count === 0 || text !== this.#text) return -1;
    const lines = this.#lines;
    let low = 0;
    let high = this.#count - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      const at = lines[middle];
      if (at === lineIndex) return this.#starts[middle];
      if (at < lineIndex) low = middle + 1;
      else high = middle - 1;
    }
    return -1;
  }
}
