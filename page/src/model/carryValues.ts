// Carrying a return's values into the working text ("Bring values from a file"):
// every key the working text also has takes the other file's value or list
// entries; the keys that find no place are listed. The rules work over a small
// reading-and-rewriting interface; the page's one reading of return texts,
// the template model, serves it.

import { formCatalogue } from "./catalogue";
import { fieldOptions } from "./choices";
import { namesOutputFile } from "./outputFiles";
import { parseTemplate, rewriteField, setFieldEntries, type EntryText, type TemplateField } from "./template";

export interface CarryField {
  key: string;
  kind: "list" | "word" | "text";
  value: string;
  entries: readonly EntryText[];
  lineIndex: number;
  /** A line that names another file (another form's output, a spreadsheet): last year's name is seldom this year's. */
  namesFile?: boolean;
  /** What the line asks for, as the form describes it. */
  description?: string;
}

/** One line that bringing values would change, as the question before it lists them. */
export interface CarryChange {
  key: string;
  lineIndex: number;
  before: string;
  after: string;
  namesFile: boolean;
  /** What the line asks for, as the form describes it ("" when it says nothing). */
  description: string;
  /** Who the return is about and where they live: carried unless the user unticks it. Amounts and lists are last year's money. */
  carries: boolean;
}

export interface CarryModel<F extends CarryField> {
  fields(text: string): F[];
  /** Rewrites a word or text line; changes only lines at or after the field's. */
  setValue(text: string, field: F, value: string): string;
  /** Rewrites a list's lines; changes only lines at or after the field's. */
  setEntries(text: string, field: F, entries: readonly EntryText[]): string;
}

export interface CarryOutcome {
  text: string;
  /** How many fields of the working text took a value or entries. */
  carried: number;
  /** Keys of the other file with a value that found no place, once each, in its order. */
  unplaced: string[];
}

// The lines that stay from year to year: names, identification numbers, dates of birth, the
// address, the filing status, dependants, occupations and the bank account for a refund.
// Everything else (every amount, every list of trades, yearly answers such as an IP PIN) is
// last year's and is only offered.
const CARRYING_KEYS: readonly RegExp[] = [
  /(^|_)(First_Name|Last_Name|Initial|Name)$/,
  /(^|_)SSN$/,
  /_Employer_ID$/,
  /(^|_)Birth_(Date|Year)$/,
  /^(Address|Apt_Number|City|State|Zip|County|Foreign_Country|Foreign_Province|Foreign_Postal_Code|E_Business_Address|E_City_State_Zip)$/,
  /^Status$/,
  /^Dependent\d+_Relationship$/,
  /_Occupation$/,
  /^(Routing_Number|Account_Number|Account_Type)$/,
];

/** Whether a line of this kind and key carries over to next year by default. */
export function carriesOver(key: string, kind: CarryField["kind"]): boolean {
  if (kind === "list") return false;
  const bare = key.replace(/[:?]$/, "");
  return CARRYING_KEYS.some((pattern) => pattern.test(bare));
}

/** The keys of the catalogue's lines that name another form's output. */
const LINK_KEYS = new Set(formCatalogue.flatMap((form) => form.reads.map((read) => read.key.replace(/:$/, ""))));

/** Whether a word or text line names a file: by the catalogue's link keys, its description, or a spreadsheet key. */
function namesFile(field: TemplateField): boolean {
  if (field.kind !== "word" && field.kind !== "text") return false;
  return LINK_KEYS.has(field.key.replace(/:$/, "")) || namesOutputFile(field) || /spreadsheet|filename/i.test(field.key);
}

type ModelField = CarryField & { field: TemplateField };

/** A word or text line's value as the solver reads it, and the comment and the gap before it. */
function lineParts(lines: readonly string[], field: TemplateField): { value: string; gap: string; comment: string } {
  const line = lines[field.lineIndex].replace(/\r$/, "");
  // A text line's words run on over a ";" up to its comment, where the template reading stops its value.
  const brace = field.suffix.indexOf("{");
  const comment = brace < 0 ? "" : field.suffix.slice(brace);
  const rest = line.slice(field.prefix.length + field.key.length + field.separator.length, line.length - comment.length);
  const value = rest.trim();
  return { value, gap: value === "" ? "" : /\s*$/.exec(rest)![0], comment };
}

/** The template model's reading and writers: lists by their entries, words and text lines by their line. */
export const templateModel: CarryModel<ModelField> = {
  fields: (text) => {
    const lines = text.split("\n");
    return parseTemplate(text).map((field) => {
      const kind = field.kind === "word" || field.kind === "text" ? field.kind : "list";
      return {
        key: field.key,
        kind,
        value: kind === "list" ? field.entries.map((entry) => entry.value).join(" ") : lineParts(lines, field).value,
        entries: field.entries,
        lineIndex: field.lineIndex,
        namesFile: namesFile(field),
        // A list of the answers the line takes says nothing of what it is for.
        description: fieldOptions(field) === null ? field.description : "",
        field,
      };
    });
  },
  setValue: (text, { field }, value) => {
    // The new value takes the whole value part; the comment keeps its place, a space before it at least.
    const { gap, comment } = lineParts(text.split("\n", field.lineIndex + 1), field);
    return rewriteField(text, { ...field, suffix: comment === "" ? "" : (gap || " ") + comment }, value);
  },
  setEntries: (text, { field }, entries) => setFieldEntries(text, field, entries),
};

const sameEntries = (a: readonly EntryText[], b: readonly EntryText[]) =>
  a.length === b.length && a.every((entry, i) => entry.value === b[i].value && entry.note === b[i].note);

/** What the source field gives a target field of the target's kind; null when it does not fit, [] when empty. */
function carriedEntries(target: CarryField, source: CarryField): EntryText[] | null {
  // Only the words and notes go over: a reader's line numbers are the other text's.
  const entries =
    source.kind === "list"
      ? source.entries.map(({ value, note }) => ({ value, note }))
      : source.value === "" ? [] : [{ value: source.value, note: "" }];
  if (target.kind === "list" || entries.length === 0) return entries;
  if (target.kind === "text") return source.kind === "text" ? entries : null;
  // A one-word value takes exactly one word.
  return entries.length === 1 && !/\s/.test(entries[0].value) ? entries : null;
}

interface CarryPlan<F extends CarryField> {
  writes: { field: F; entries: EntryText[]; change: CarryChange }[];
  unplaced: string[];
}

/** Which target lines take which source entries, and the keys that find no place. */
function planCarry<F extends CarryField>(target: string, source: string, model: CarryModel<F>): CarryPlan<F> {
  const byKey = new Map<string, F[]>();
  for (const field of model.fields(target)) {
    const list = byKey.get(field.key);
    if (list) list.push(field);
    else byKey.set(field.key, [field]);
  }
  const seen = new Map<string, number>();
  const unplaced: string[] = [];
  const writes: CarryPlan<F>["writes"] = [];
  for (const from of model.fields(source)) {
    // The n-th occurrence of a key goes to the n-th occurrence in the working text.
    const occurrence = seen.get(from.key) ?? 0;
    seen.set(from.key, occurrence + 1);
    // An empty line of the other file has nothing to carry, and so needs no place.
    if (from.value === "" && from.entries.length === 0) continue;
    const to = byKey.get(from.key)?.[occurrence];
    const entries = to ? carriedEntries(to, from) : null;
    if (!to || entries === null) {
      if (!unplaced.includes(from.key)) unplaced.push(from.key);
      continue;
    }
    if (entries.length === 0) continue;
    const unchanged = to.kind === "list" ? sameEntries(entries, to.entries) : entries[0].value === to.value;
    if (unchanged) continue;
    const after = entries.map((entry) => entry.value).join(" ");
    const names = to.namesFile === true;
    const change = {
      key: to.key,
      lineIndex: to.lineIndex,
      before: to.value,
      after,
      namesFile: names,
      description: to.description ?? "",
      carries: !names && carriesOver(to.key, to.kind),
    };
    writes.push({ field: to, entries, change });
  }
  return { writes, unplaced };
}

/** Every line of the target that bringing the source's values would change, in the target's order. */
export function carryChanges<F extends CarryField>(target: string, source: string, model: CarryModel<F>): CarryChange[] {
  return planCarry(target, source, model)
    .writes.map((write) => write.change)
    .sort((a, b) => a.lineIndex - b.lineIndex);
}

/**
 * Copies the source's values into the target. `accept` picks the changes made;
 * by default the lines that carry over (who and where, not last year's money).
 */
export function carryValues<F extends CarryField>(
  target: string,
  source: string,
  model: CarryModel<F>,
  accept: (change: CarryChange) => boolean = (change) => change.carries,
): CarryOutcome {
  const { writes, unplaced } = planCarry(target, source, model);
  const taken = writes.filter((write) => accept(write.change));
  // From the last line up, so the lines of fields still to write do not move.
  taken.sort((a, b) => b.field.lineIndex - a.field.lineIndex);
  let text = target;
  for (const { field, entries } of taken) {
    text = field.kind === "list" ? model.setEntries(text, field, entries) : model.setValue(text, field, entries[0].value);
  }
  return { text, carried: taken.length, unplaced };
}
