// Undo and redo of the working text. Edits that follow each other in one place
// (one field, or the raw text) without a pause join one step, so an undo takes
// back what was typed there, not a single character.

/** A pause longer than this starts a new step even in the same place. */
export const PAUSE_MS = 1000;
/** The oldest steps go beyond this many; each step holds a whole text. */
export const MAX_STEPS = 200;

export class UndoHistory {
  private past: string[] = [];
  private future: string[] = [];
  private place: string | null = null;
  private lastAt = 0;

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  /** Notes an edit from `before` made in `place` at `now` (milliseconds). */
  record(before: string, after: string, place: string, now: number): void {
    if (before === after) return;
    const joins = this.past.length > 0 && place === this.place && now - this.lastAt <= PAUSE_MS;
    if (!joins) {
      this.past.push(before);
      if (this.past.length > MAX_STEPS) this.past.shift();
    }
    this.future = [];
    this.place = place;
    this.lastAt = now;
  }

  /** The text one step back from `current`, or null when there is none. */
  undo(current: string): string | null {
    return this.step(this.past, this.future, current);
  }

  /** The text one step forward from `current`, or null when there is none. */
  redo(current: string): string | null {
    return this.step(this.future, this.past, current);
  }

  clear(): void {
    this.past = [];
    this.future = [];
    this.place = null;
  }

  private step(from: string[], to: string[], current: string): string | null {
    const text = from.pop();
    if (text === undefined) return null;
    to.push(current);
    // The next edit starts a step of its own, even in the same place.
    this.place = null;
    return text;
  }
}
