// What the sidebar says under the OpenTaxSolver folder field once the folder
// has been checked: what it holds, and why it cannot serve when it cannot.

export interface FolderFacts {
  has_templates: boolean;
  has_bin: boolean;
  forms_ready: number;
}

export interface FolderCheckText {
  /** What the folder holds and how many forms can be computed there. */
  summary: string;
  /** One line on what is missing; "" when the folder holds both parts. */
  reason: string;
}

/** The marker the page sends for the OpenTaxSolver copy shipped with the program. */
export const BUNDLED_MARKER = "__bundled__";

/** Whether a folder text asks for the shipped copy: empty, blank or the marker, around white space. */
export function isBundledRoot(otsRoot: string): boolean {
  const trimmed = otsRoot.trim();
  return trimmed === "" || trimmed === BUNDLED_MARKER;
}

export function folderCheckText(facts: FolderFacts, formCount: number): FolderCheckText {
  const holds = (present: boolean, what: string) => `${what} ${present ? "✓" : "missing"}`;
  const summary =
    `${holds(facts.has_templates, "tax_form_files/")}, ${holds(facts.has_bin, "bin/")}: ` +
    `${facts.forms_ready} of ${formCount} forms ready`;
  let reason = "";
  if (!facts.has_templates && !facts.has_bin) {
    reason = "This is not an OpenTaxSolver folder: choose the OpenTaxSolver2025 folder itself.";
  } else if (!facts.has_templates) {
    reason = "No tax_form_files/ here, so there are no blank templates to load.";
  } else if (!facts.has_bin) {
    reason = "No bin/ here, so there are no solvers to compute with.";
  }
  return { summary, reason };
}
