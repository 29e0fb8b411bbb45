// Where a solver's reason for stopping points in the return: the field it names
// and, for a list, the exact entry, found from the word or the record it quotes
// ("Bad float '{two}', reading L2b", "Expected comment, L10 entry#2, column (a)").

import { entryFlags } from "./entryChecks";
import { recordColumns } from "./recordColumns";
import { fieldNamed, type SolverReason } from "./results";
import type { TemplateField } from "./template";

export interface FaultPlace {
  field: TemplateField;
  /** The position of the entry among the field's entries; null when the reason names none. */
  entry: number | null;
}

const BAD_WORD = /'(.*)',\s+reading\s+'?([^\s']+)/;
const EXPECTED_COMMENT = /Expected comment,\s+(\S+)\s+entry#(\d+)/;
const QUOTED = /'([^']+)'/g;

/** The entry holding the solver's word: the one the checks flag for it, else the one whose words hold it. */
function entryOfWord(lines: readonly string[], field: TemplateField, word: string): number | null {
  const flagged = entryFlags(lines, field).findIndex((flag) => flag?.word === word);
  if (flagged >= 0) return flagged;
  const holding = field.entries.findIndex((entry) => entry.value.split(" ").includes(word));
  return holding >= 0 ? holding : null;
}

/** The entry where record `number` (from 1) of a record list needs its comment. */
function entryOfRecord(field: TemplateField, number: number): number | null {
  const columns = recordColumns(field.description);
  if (columns === null) return null;
  const target = (number - 1) * columns.words.length + (columns.comment?.before ?? 0);
  let seen = 0;
  for (let index = 0; index < field.entries.length; index++) {
    seen += field.entries[index].value.split(" ").length;
    if (target < seen) return index;
  }
  return null;
}

/** The field and entry a solver's reason names, read from `text`; undefined when it names no field of it. */
export function faultPlace(text: string, fields: readonly TemplateField[], reason: SolverReason | null): FaultPlace | undefined {
  if (reason === null) return undefined;
  const isList = (field: TemplateField) => field.kind === "amounts" || field.kind === "records";
  const expected = EXPECTED_COMMENT.exec(reason.line);
  if (expected !== null) {
    const field = fieldNamed(fields, [expected[1]]);
    if (field !== undefined) return { field, entry: isList(field) ? entryOfRecord(field, Number(expected[2])) : null };
  }
  const bad = BAD_WORD.exec(reason.line);
  if (bad !== null) {
    const field = fieldNamed(fields, [bad[2]]);
    if (field !== undefined) return { field, entry: isList(field) ? entryOfWord(text.split("\n"), field, bad[1]) : null };
  }
  const field = fieldNamed(fields, reason.keys);
  if (field !== undefined) return { field, entry: null };
  // "Could not open f8949 spreadsheet file 'trades.csv'": the line that names the file.
  for (const [, quoted] of reason.line.matchAll(QUOTED)) {
    const naming = fields.find((candidate) => (candidate.kind === "text" || candidate.kind === "word") && candidate.value.trim() === quoted.trim());
    if (naming !== undefined && quoted.trim() !== "") return { field: naming, entry: null };
  }
  return undefined;
}
