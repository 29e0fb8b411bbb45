// Where the key lines of one reading start. Writing a field back into that same
// text then finds its line at once instead of counting line breaks from the top,
// which on a long return costs more than the rest of the keystroke's rewrite.
// Only positions are kept, each with its line number, so a lookup answers for the
// text and line asked about and never for a field object that may have changed.

/** Notes key-line starts in increasing line order while a text is read. */
export class LineStartsNoter {
  private readonly lines: number[] = [];
  private readonly starts: number[] = [];

  note(lineIndex: number, start: number): void {
    this.lines.push(lineIndex);
    this.starts.push(start);
  }

  /** The positions noted, fixed from here on, for `text`. */
  done(text: string): LineStarts {
    return new LineStarts(text, this.lines, this.starts);
  }
}

/** The key-line starts of one text, as read; never changes. */
export class LineStarts {
  readonly #text: string;
  readonly #lines: readonly number[];
  readonly #starts: readonly number[];
  readonly #count: number;

  constructor(text: string, lines: readonly number[], starts: readonly number[]) {
    this.#text = text;
    this.#lines = lines;
    this.#starts = starts;
    this.#count = lines.length;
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
