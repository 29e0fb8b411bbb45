// The fixed list of OpenTaxSolver 2025 forms the editor works on. The rows name
// folders, files and programs of the OpenTaxSolver copy and follow no single
// pattern, so each is written out in full in catalogue.json, the one list that
// the page, the build (which names the stand-in solver copies after it) and the
// host's tests all read.

import rows from "./catalogue.json";

/** Where a figure stands among a return's refund and amount owed. */
export type ResultPart = "overpaid" | "refund" | "rest" | "owed" | "verdict";

/** One figure of the results summary, as a form's output prints it. */
export interface ResultLine {
  /** What the figure is, shown when the line is certain. */
  caption: string;
  /**
   * The output line codes that may hold it, the first one printed counting. None
   * for the rest of an overpayment that no line prints: the amount overpaid less
   * the refund.
   */
  lines: readonly string[];
  part?: ResultPart;
  /** Of the lines, the one whose own words say this (any letter case) counts; when none does, the row is uncertain. */
  markedBy?: string;
  /** Not known for sure to be what the caption says: shown under the output's own words. */
  uncertain?: boolean;
  /** Why an uncertain row is uncertain. */
  note?: string;
  /** The other form and line that take this figure, for the schedules and worksheets. */
  goesTo?: string;
  /** For a verdict: the check-box lines after which the output says it in words. */
  verdictAfter?: readonly string[];
}

/** One other form's output that a form reads, through the text line (or one-word line) `key` naming its file. */
export interface FormRead {
  form: string;
  key: string;
}

export interface FormDefinition {
  id: string;
  category: string; // "Federal" | "State"
  title: string;
  /**
   * The words its solver looks for in a file's "Title:" line (white space ignored, anywhere in
   * the line): a file whose title holds them is this form's. Shorter than the template's title.
   */
  titlePhrase: string;
  /** What the form is for, in a few words, shown beside its title in the form picker. */
  description: string;
  solverName: string;
  templatePath: string;
  defaultFileName: string;
  /** Stem of the PDF filler's data files in src/formdata/; null when the form has none. */
  pdfDataName: string | null;
  /** The figures the results summary shows, in order. */
  resultLines: readonly ResultLine[];
  /** The forms whose output this form reads, each through its own line. */
  reads: readonly FormRead[];
}

export const formCatalogue: readonly FormDefinition[] = Object.freeze(
  rows.map(
    (row): FormDefinition =>
      Object.freeze({
        ...row,
        resultLines: row.resultLines as ResultLine[],
        reads: Object.freeze(row.reads.map((read) => Object.freeze({ ...read }))),
      }),
  ),
);

/** The row with exactly this id; the first row when none has it, so callers always get a usable form. */
export function findForm(id: string | undefined | null): FormDefinition {
  if (typeof id === "string") {
    for (const form of formCatalogue) {
      if (form.id === id) return form;
    }
  }
  return formCatalogue[0];
}

export function formsInCategory(category: string): FormDefinition[] {
  return formCatalogue.filter((form) => form.category === category);
}
