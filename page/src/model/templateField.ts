// One value line of a return or template as the editor shows it.

import type { FieldEntry } from "./entries";

/** How the solver reads a field's words. */
export type FieldKind = "amounts" | "records" | "word" | "text";

export interface TemplateField {
  /** Line number, ":" and key, e.g. "8:L1"; unique within one reading. */
  id: string;
  /** The key as written, with its trailing ":" if any. */
  key: string;
  /** The key without one trailing ":" and with "_" shown as spaces. */
  label: string;
  /** Trimmed value part; never holds ";" or "{". */
  value: string;
  /** Trimmed text between the line's first "{" and last "}". */
  comment: string;
  /** Heading in force at this line; "General" before the first one. */
  section: string;
  lineIndex: number;
  /** White space before the key. */
  prefix: string;
  /** Spaces and tabs after the key; a tab when the key had none. */
  separator: string;
  /** The rest of the line from its first ";" or "{" on, untouched. */
  suffix: string;
  /** "amounts" or "records" for a list ended by ";", "word" for one word, "text" for a key ending in ":". */
  kind: FieldKind;
  /** For lists: one entry per line of the list that holds words outside comments; else empty. */
  entries: readonly FieldEntry[];
  /** What the field asks for: its key line's comment, else the comment after its ";", else the comment lines above it. */
  description: string;
}

export interface FieldGroup {
  section: string;
  fields: TemplateField[];
}

export const DEFAULT_SECTION = "General";
