import { faultPlace, type FaultPlace } from "../model/faultPlace";
import { runFault, faultText } from "../model/runOutcome";
import type { TemplateField } from "../model/template";
import { statusText } from "../model/returnForms";
import type { SolverRun } from "../platform/commands";
import type { EditorState } from "../store/editorState";
import type { ReturnRow } from "../store/returnState";
import type { SavedOutput } from "./ResultsView";

/** The shown results came from another working text than the one now edited. */
export const resultsStale = ({ resultRun, templateText }: EditorState): boolean =>
  resultRun !== null && resultRun.input !== templateText;

/** The field and, in a list, the entry that a failed run's reason names, while the error banner still shows that run's failure. */
export function faultyPlace({ result, error, templateText }: EditorState, fields: readonly TemplateField[]): FaultPlace | undefined {
  const fault = result ? runFault(result) : null;
  if (fault === null || error !== faultText(fault)) return undefined;
  return faultPlace(templateText, fields, fault.reason);
}

/** The field a failed run's reason names, while the error banner still shows that run's failure. */
export const faultyField = (state: EditorState, fields: readonly TemplateField[]): TemplateField | undefined =>
  faultyPlace(state, fields)?.field;

/**
 * The output beside the open file, when it is the open form's latest answer: the editor holds no
 * run of it (after a load or a restart), or the file was computed again since that run ("Compute
 * all", another program). Null when the editor's own run is the latest, or there is no output.
 */
export function latestSavedOutput(
  rows: readonly ReturnRow[],
  filePath: string,
  formId: string,
  result: SolverRun | null,
  resultAt: number,
): SavedOutput | null {
  const row = rows.find((candidate) => candidate.path === filePath && candidate.form.id === formId);
  if (!row?.output) return null;
  if (result !== null && (row.output.modified <= resultAt || row.output.text === result.outputText)) return null;
  const failure = row.status.kind === "failed" || row.status.kind === "readsFailed" ? statusText(row.status) : "";
  return { ...row.output, formId: row.form.id, failure, stale: row.status.kind === "edited" };
}
