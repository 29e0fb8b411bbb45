// The field list of the working text, kept beside it. A keystroke in a field
// changes one line, so instead of reading the whole text again the list is
// patched by reading that one line; the result is the same list that
// parseTemplate gives for the new text. Anything else reads the text in full.

import { parseTemplate, type TemplateField } from "../model/template";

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
      a.suffix === b.suffix)
  );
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
  const reread = parseTemplate(field.prefix + field.key + field.separator + value + field.suffix);
  if (reread.length !== 1) return null;
  const line = reread[0];
  const next = fields.slice();
  next[index] = { ...line, id: `${field.lineIndex}:${line.key}`, section: field.section, lineIndex: field.lineIndex };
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
