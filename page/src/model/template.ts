// Reading an OpenTaxSolver return or template text into editable fields, as the
// solvers read it: a comment runs from "{" to the next "}" over any number of
// lines, and a list key owns every line down to its ";". The field list is never
// stored: callers read it again from the text after every change, so the text
// stays the only state. The reading runs on every keystroke and is one pass over
// the lines: the scanner finds each line's parts, the comment flow sends comment
// words where they belong, and the field builder makes the key lines fields.

import type { FieldEntry } from "./entries";
import { CommentFlow, TO_ABOVE, TO_AFTER, TO_NOTE, TO_NOTHING } from "./reader/comments";
import { openList, readKeyLine } from "./reader/fieldBuilder";
import { LineScanner } from "./reader/lineScanner";
import { type LineStarts, LineStartsNoter } from "./reader/lineStarts";
import { finish, type Reading } from "./reader/reading";
import { DEFAULT_SECTION, type FieldGroup, type TemplateField } from "./templateField";

export type { EntryText, FieldEntry } from "./entries";
export type { LineStarts } from "./reader/lineStarts";
export { DEFAULT_SECTION, type FieldGroup, type FieldKind, type TemplateField } from "./templateField";
export { rewriteField, setFieldEntries } from "./rewrite";
export { checkBoxLines, fieldOptions, shownChoice, writtenChoice } from "./choices";

/** One reading of a text: its fields, and where their key lines start for writing them back. */
export interface TemplateReading {
  readonly fields: TemplateField[];
  readonly lineStarts: LineStarts;
}

/** Every value line of the text as a field, in line order. Never throws; unreadable lines are passed over. */
export function parseTemplate(text: string): TemplateField[] {
  return readTemplate(text).fields;
}

/** The fields of the text, as parseTemplate reads them, with where their key lines start. */
export function readTemplate(text: string): TemplateReading {
  const fields: TemplateField[] = [];
  const noter = new LineStartsNoter();
  const line = new LineScanner(text);
  const flow = new CommentFlow();
  let section = DEFAULT_SECTION;
  // A list read down to its ";", and a key without ";" whose next lines tell word from list.
  let list: Reading | null = null;
  let pending: Reading | null = null;

  let lineStart = 0;
  for (let lineIndex = 0; ; lineIndex++) {
    line.scan(lineStart, list !== null);
    const { heading, keyLike, semicolon, startsInComment, wordy } = line;

    // An undecided key is one word when the next line that holds words starts
    // with a key; when it goes on with other words or a ";", it is a list.
    if (pending !== null) {
      if (keyLike || (heading !== "" && wordy)) {
        finish(pending);
        pending = null;
      } else if (wordy || semicolon >= 0) {
        const code = text.charCodeAt(line.keyStart);
        if (semicolon < 0 && !startsInComment && (code === 35 /* # */ || code === 125) /* } */) {
          // A line opening with "#" or "}" is a note, unless the key above turns out a list: then it is words the solver reads.
          const entry: FieldEntry = { value: line.words(), note: "", lineIndex };
          (pending.held ??= []).push(entry);
          flow.pourLine(line, TO_NOTE, TO_NOTE, entry, null);
          flow.aboveLive = false;
          if (line.isLast) break;
          lineStart = line.nextLine;
          continue;
        }
        openList(pending, flow);
        list = pending;
        pending = null;
      }
    }

    if (list !== null) {
      // Every line down to the ";" belongs to the list; each that holds words is an entry.
      const reading: Reading = list;
      let entry: FieldEntry | null = null;
      if (wordy) {
        entry = { value: line.words(), note: "", lineIndex };
        reading.entries.push(entry);
      }
      if (heading !== "") section = heading;
      flow.pourLine(line, entry === null ? TO_NOTHING : TO_NOTE, TO_AFTER, entry, reading);
      if (semicolon >= 0) {
        finish(reading);
        list = null;
      }
      flow.aboveLive = false;
    } else if (heading !== "") {
      // A heading wins over everything else, even on a line that begins with a key.
      section = heading;
      flow.pourLine(line, TO_NOTHING, TO_NOTHING, null, null);
      flow.aboveLive = false;
    } else if (line.isKey) {
      noter.note(lineIndex, line.lineStart);
      const reading = readKeyLine(line, lineIndex, section, wordy, flow, fields);
      if (reading !== null) pending = reading;
      flow.aboveLive = false;
    } else if (!keyLike && !wordy && semicolon < 0 && line.pieces > 0 && (!startsInComment || flow.sink === TO_ABOVE)) {
      // A comment line: with the comment lines right above it, the description of a key below.
      if (!startsInComment && !flow.aboveLive) flow.above = "";
      flow.pourLine(line, TO_ABOVE, TO_ABOVE, null, null);
      flow.aboveLive = true;
    } else {
      flow.pourLine(line, TO_NOTHING, TO_NOTHING, null, null);
      flow.aboveLive = false;
    }

    if (line.isLast) break;
    lineStart = line.nextLine;
  }
  if (pending !== null) finish(pending);
  if (list !== null) finish(list);
  return Object.freeze({ fields, lineStarts: noter.done(text) });
}

/** Groups in order of first appearance; fields of equal section text share one group. */
export function groupBySection(fields: readonly TemplateField[]): FieldGroup[] {
  const groups: FieldGroup[] = [];
  const bySection = new Map<string, FieldGroup>();
  let group: FieldGroup | undefined;
  for (const field of fields) {
    // Fields of one section mostly stand together: skip the look-up for them.
    if (group === undefined || group.section !== field.section) group = bySection.get(field.section);
    if (group === undefined) {
      group = { section: field.section, fields: [] };
      bySection.set(field.section, group);
      groups.push(group);
    }
    group.fields.push(field);
  }
  return groups;
}

/**
 * Fields that hold every word of the search, in any order and any case, in their key, label,
 * comment, description or section, or in `headingOf` the field (its line instructions' heading).
 */
export function filterFields(fields: readonly TemplateField[], search: string, headingOf: (field: TemplateField) => string = () => ""): TemplateField[] {
  const words = search.toLowerCase().split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return fields.slice();
  return fields.filter((field) => {
    const text = `${field.key} ${field.label} ${field.comment} ${field.description} ${field.section} ${headingOf(field)}`.toLowerCase();
    return words.every((word) => text.includes(word));
  });
}
