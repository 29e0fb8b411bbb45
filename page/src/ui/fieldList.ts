// The field list of the working text, kept beside it. A keystroke in a field
// that stands on one line changes only that line, so instead of reading the
// whole text again the list is patched by reading that one line; the result is
// the same list that parseTemplate gives for the new text. Anything else (a
// list over several lines, a comment going on to the next line, an edit of the
// entries, a raw edit) reads the text in full.

import { listKind, type FieldEntry } from "../model/entries";
import { parseTemplate, type TemplateField } from "../model/template";
import { spaceBeforeComment } from "../model/rewrite";

function sameEntries(a: readonly FieldEntry[], b: readonly FieldEntry[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  return a.every((entry, i) => entry.value === b[i].value && entry.note === b[i].note && entry.lineIndex === b[i].lineIndex);
}

export function sameField(a: TemplateField, b: TemplateField): boolean {
  return (
    a === b ||
    (a.id === b.id &&
      a.value === b.value &&
      a.label === b.label &&
      a.comment === b.comment &&
      a.section === b.section &&
      a.lineIndex === b.lineIndex &&
      a.key === b.key &&
      a.prefix === b.prefix &&
      a.separator === b.separator &&
      a.suffix === b.suffix &&
      a.kind === b.kind &&
      a.description === b.description &&
      sameEntries(a.entries, b.entries))
  );
}

/** Whether a comment opened on the line goes on past its end, "{" up to the next "}". */
function endsInComment(line: string): boolean {
  const open = line.lastIndexOf("{");
  return open >= 0 && line.indexOf("}", open) < 0;
}

/** The one field a line reads as on its own, when it reads as exactly one and keeps no comment open. */
function alone(line: string): TemplateField | null {
  if (endsInComment(line)) return null;
  const read = parseTemplate(line);
  return read.length === 1 ? read[0] : null;
}

// A value with a line break would split its line and move every later line.
const LINE_BREAKS = /[\n\r\u2028\u2029]/;

function indexOfLine(fields: readonly TemplateField[], lineIndex: number): number {
  let low = 0;
  let high = fields.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const at = fields[middle].lineIndex;
    if (at === lineIndex) return middle;
    if (at < lineIndex) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

/**
 * The fields after `field`'s line was rewritten to carry `value`, or null when
 * only a full reading can tell: the field is not in the list as it stands, or the
 * new line is no longer a plain value line (it became a heading, which moves the
 * section of the lines below, or it no longer reads at all).
 */
export function fieldsAfterEdit(
  fields: readonly TemplateField[],
  field: TemplateField,
  value: string,
): TemplateField[] | null {
  if (LINE_BREAKS.test(value)) return null;
  const index = indexOfLine(fields, field.lineIndex);
  if (index < 0 || !sameField(fields[index], field)) return null;
  // The field must stand on its line alone: read alone, the line gives the same kind and entries.
  if (field.entries.some((entry) => entry.lineIndex !== field.lineIndex)) return null;
  const before = alone(field.prefix + field.key + field.separator + field.value + " " + field.suffix);
  if (before === null || before.kind !== field.kind) return null;
  const line = alone(field.prefix + field.key + field.separator + value + spaceBeforeComment(value, field.suffix) + field.suffix);
  // A list that becomes one word would take the lines below it that hold words.
  if (line === null || (line.kind === "word" && field.kind !== "word")) return null;
  // The description from around the line (the comment lines above) stays; the line's own may change.
  let description = line.description;
  if (before.description === "") description ||= field.description;
  else if (description === "") return null;
  const entries = line.entries.map((entry) => ({ ...entry, lineIndex: field.lineIndex }));
  const next = fields.slice();
  next[index] = {
    ...line,
    id: `${field.lineIndex}:${line.key}`,
    section: field.section,
    lineIndex: field.lineIndex,
    entries,
    description,
    kind: line.kind === "word" || line.kind === "text" ? line.kind : listKind(entries, description),
  };
  return next;
}

/** The field list of the latest text, read in full only when an edit could not be patched in. */
export class FieldList {
  private text = "";
  private fields: TemplateField[] = [];

  of(text: string): TemplateField[] {
    if (text !== this.text) {
      this.text = text;
      this.fields = parseTemplate(text);
    }
    return this.fields;
  }

  /** Records the text that an edit of `field` produced from `before`, patching the list when it can. */
  edited(before: string, after: string, field: TemplateField, value: string): void {
    if (before !== this.text) return;
    if (after === before) return;
    const patched = fieldsAfterEdit(this.fields, field, value);
    if (patched === null) return;
    this.text = after;
    this.fields = patched;
  }
}
