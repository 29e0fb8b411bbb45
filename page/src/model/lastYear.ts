// Finding last year's file of each form in the folder of last year's return. Its Title line
// names last year, so a form is recognised by its solver's phrase with the years left out, as
// this year's files are by the whole phrase.

import { carryChanges, carryValues, templateModel, type CarryChange } from "./carryValues";
import type { FormDefinition } from "./catalogue";
import { titlePhrases } from "./formDetection";
import { recogniseForm } from "./returnForms";

const withoutYears = (text: string) => text.replace(/\b(19|20)\d\d\b/g, " ");

export interface ListedFile {
  name: string;
  firstLine: string;
}

/**
 * The file of each form among last year's files, by form id: the one whose title, years left
 * out, holds the form's phrase; of several, the one whose name starts as the form's plain name does.
 */
export function lastYearFiles(
  files: readonly ListedFile[],
  forms: readonly FormDefinition[],
  plainName: (form: FormDefinition) => string,
): Map<string, string> {
  const yearless = new Map([...titlePhrases].map(([id, phrase]) => [id, withoutYears(phrase)]));
  const found = new Map<string, string>();
  for (const form of forms) {
    const stem = plainName(form).replace(/\.txt$/, "");
    const candidates = files.filter(
      (file) => !file.name.endsWith("_out.txt") && recogniseForm(withoutYears(file.firstLine), yearless)?.id === form.id,
    );
    const best = candidates.find((file) => file.name.startsWith(stem)) ?? candidates[0];
    if (best) found.set(form.id, best.name);
  }
  return found;
}

/** The US 1040's line that takes last year's output file and figures the loss carry-over from it. */
export const CARRYOVER_KEY = "D6";

/**
 * What bringing last year's file into this year's form would change: the lines carried, and,
 * when last year's output is given (it exists), this year's carry-over line naming it in place
 * of whatever last year's file named there. Ticked by default, as the lines that carry are.
 */
export function lastYearChanges(target: string, source: string, lastOutput: string | null): CarryChange[] {
  const changes = carryChanges(target, source, templateModel).filter((change) => change.key !== CARRYOVER_KEY);
  const line = lastOutput === null ? undefined : templateModel.fields(target).find((field) => field.key === CARRYOVER_KEY);
  if (line !== undefined && lastOutput !== null && line.value !== lastOutput) {
    changes.push({
      key: line.key,
      lineIndex: line.lineIndex,
      before: line.value,
      after: lastOutput,
      namesFile: true,
      description: line.description ?? "",
      carries: true,
    });
    changes.sort((a, b) => a.lineIndex - b.lineIndex);
  }
  return changes;
}

/** This year's form with the picked changes of `lastYearChanges` (by line index) written. */
export function bringLastYear(target: string, source: string, lastOutput: string | null, picked: ReadonlySet<number>): string {
  const line = lastOutput === null ? undefined : templateModel.fields(target).find((field) => field.key === CARRYOVER_KEY);
  let text = carryValues(target, source, templateModel, (change) => change.key !== CARRYOVER_KEY && picked.has(change.lineIndex)).text;
  if (line !== undefined && lastOutput !== null && picked.has(line.lineIndex)) {
    // Found again: a list carried above it may have moved it down.
    const now = templateModel.fields(text).find((field) => field.key === CARRYOVER_KEY)!;
    text = now.kind === "list" ? templateModel.setEntries(text, now, [{ value: lastOutput, note: "" }]) : templateModel.setValue(text, now, lastOutput);
  }
  return text;
}
