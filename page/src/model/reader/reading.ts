// A field being read: where each of its possible descriptions stands so far, and
// how the description and kind follow from them once the field is whole.

import { listKind, type FieldEntry } from "../entries";
import type { TemplateField } from "../templateField";

export interface Reading {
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

export const NO_ENTRIES: readonly FieldEntry[] = Object.freeze([]);

export function describe(reading: Reading): void {
  const field = reading.field;
  if (field.kind === "word" || field.kind === "text") {
    field.description = reading.before || reading.above;
    return;
  }
  field.description = (reading.keyWords ? "" : reading.before) || reading.after || reading.above;
  field.kind = listKind(reading.entries, field.description);
}

export function finish(reading: Reading): void {
  reading.done = true;
  reading.field.entries = reading.entries.length > 0 ? reading.entries : NO_ENTRIES;
  describe(reading);
}
