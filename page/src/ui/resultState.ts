import { faultPlace, type FaultPlace } from "../model/faultPlace";
import { runFault, faultText } from "../model/runOutcome";
import type { TemplateField } from "../model/template";
import type { EditorState } from "../store/editorState";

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
