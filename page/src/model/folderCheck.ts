// What the sidebar says under the OpenTaxSolver folder field once the folder
// has been checked: what it holds, and why it cannot serve when it cannot.

export interface FolderFacts {
  /** The folder that was checked, as the host resolved it. */
  path: string;
  hasTemplates: boolean;
  hasBin: boolean;
  formsReady: number;
  /** For each form asked about, in order: whether its template and solver are both there; absent when not told. */
  ready?: readonly boolean[];
}

export interface FolderCheckText {
  /** What the folder holds and how many forms can be computed there. */
  summary: string;
  /** One line on what is missing; "" when nothing is, or while the missing forms are still looked for. */
  reason: string;
}

/** What else is known about the checked folder. */
export interface FolderCheckContext {
  /** The folder is the copy shipped with the program. */
  bundled: boolean;
  /** The titles of the forms lacking their template or solver there; null while not known. */
  missingForms: readonly string[] | null;
}

/** The marker the page sends for the OpenTaxSolver copy shipped with the program. */
export const BUNDLED_MARKER = "__bundled__";

/** What the folder field shows in place of the marker; the note at the top of the window says what it is. */
export const BUNDLED_LABEL = "Bundled stand-in";

/** Whether a folder text asks for the shipped copy: empty, blank or the marker, around white space. */
export function isBundledRoot(otsRoot: string): boolean {
  const trimmed = otsRoot.trim();
  return trimmed === "" || trimmed === BUNDLED_MARKER;
}

/** How many missing forms are named before the rest are counted. */
const NAMED_FORMS = 3;

/** "A", "A and B", "A, B and C", "A, B, C and 4 more". */
export function formList(titles: readonly string[]): string {
  const named = titles.slice(0, NAMED_FORMS);
  const rest = titles.length - named.length;
  if (rest > 0) return `${named.join(", ")} and ${rest} more`;
  if (named.length === 1) return named[0];
  return `${named.slice(0, -1).join(", ")} and ${named[named.length - 1]}`;
}

export function folderCheckText(
  facts: FolderFacts,
  formCount: number,
  context: FolderCheckContext = { bundled: false, missingForms: null },
): FolderCheckText {
  const holds = (present: boolean, what: string) => `${what} ${present ? "✓" : "missing"}`;
  const summary =
    `${holds(facts.hasTemplates, "tax_form_files/")}, ${holds(facts.hasBin, "bin/")}: ` +
    `${facts.formsReady} of ${formCount} forms ready`;
  return { summary, reason: missingReason(facts, formCount, context) };
}

function missingReason(facts: FolderFacts, formCount: number, context: FolderCheckContext): string {
  const { path } = facts;
  if (context.bundled && (!facts.hasTemplates || !facts.hasBin)) {
    // The shipped copy lies beside the program: a program moved on its own leaves it behind.
    const lacking = [!facts.hasTemplates && "tax_form_files/", !facts.hasBin && "bin/"].filter(Boolean).join(" or ");
    return `Velltax looked for its bundled copy in ${path} and found no ${lacking} there; the program may have been moved away from the files it came with.`;
  }
  if (!facts.hasTemplates && !facts.hasBin) {
    return `${path} is not an OpenTaxSolver folder: choose the OpenTaxSolver2025 folder itself.`;
  }
  if (!facts.hasTemplates) return `No tax_form_files/ in ${path}, so there are no blank templates to load.`;
  if (!facts.hasBin) return `No bin/ in ${path}, so there are no solvers to compute with.`;
  if (facts.formsReady >= formCount || context.missingForms === null || context.missingForms.length === 0) return "";
  return `Not ready here: ${formList(context.missingForms)} (each needs its template in tax_form_files/ and its solver in bin/).`;
}
