// The OpenTaxSolver folder, as transitions: its check's stages and what the check tells the
// rest of the store; the commands that check and look are in folderEffects.ts.

import type { FormDefinition } from "../model/catalogue";
import { BUNDLED_MARKER, isBundledRoot, type FolderFacts } from "../model/folderCheck";
import type { EditorState, FolderCheckState } from "./editorState";

/** The check of `otsRoot` under way, done (`facts`), or failed. */
export const folderChecked = (otsRoot: string, facts: FolderFacts | null, failure = "", failureCode = ""): Partial<EditorState> => ({
  folderCheck: { otsRoot, facts, failure, failureCode },
});

/** Whether a check's answer names the forms it could not find: the count says some, one look per form says which. */
export const lacksForms = (facts: FolderFacts, formCount: number): boolean =>
  facts.hasTemplates && facts.hasBin && facts.formsReady < formCount;

/** The names of the forms not ready, added to the check they belong to; nothing when the field moved on. */
export function missingFormsFound(
  check: FolderCheckState | null,
  otsRoot: string,
  forms: readonly FormDefinition[],
  readyCounts: readonly number[],
): Partial<EditorState> | null {
  if (check === null || check.otsRoot !== otsRoot) return null;
  const missing = forms.filter((_form, i) => readyCounts[i] === 0);
  return { folderCheck: { ...check, missingForms: missing.map((form) => form.title), missingFormIds: missing.map((form) => form.id) } };
}

/** Why a form cannot be chosen in the OpenTaxSolver copy in use. */
export const NOT_IN_COPY = "not in this OpenTaxSolver copy";

/**
 * The ids of the forms the folder in the field lacks (its template or its solver), once its check
 * has named them; none while the check runs, when it failed, or when the folder lacks
 * tax_form_files/ or bin/ altogether (the check says that instead).
 */
export function formsNotInCopy({ otsRoot, folderCheck }: Pick<EditorState, "otsRoot" | "folderCheck">): ReadonlySet<string> {
  if (folderCheck?.otsRoot !== otsRoot || !folderCheck.facts || !folderCheck.missingFormIds) return new Set();
  return new Set(folderCheck.missingFormIds);
}

/** The OpenTaxSolver folder as a path: the checked one (the shipped copy's place) or the one typed; "" when unknown. */
export function resolvedRoot({ otsRoot, folderCheck }: Pick<EditorState, "otsRoot" | "folderCheck">): string {
  if (folderCheck?.otsRoot === otsRoot && folderCheck.facts) return folderCheck.facts.path;
  return isBundledRoot(otsRoot) ? "" : otsRoot.trim();
}

/** Where the folder chooser opens: at the folder typed, else at home. */
export function folderChooserStart(otsRoot: string): string {
  const root = otsRoot.trim();
  return root === "" || root === BUNDLED_MARKER ? "~/" : root;
}
