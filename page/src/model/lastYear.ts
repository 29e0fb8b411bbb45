// Finding last year's file of each form in the folder of last year's return. Its Title line
// names last year, so a form is recognised by its solver's phrase with the years left out, as
// this year's files are by the whole phrase.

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
