import { faultPlace, type FaultPlace } from "../model/faultPlace";
import { fieldNamed, runFailureText, solverReason } from "../model/results";
import type { TemplateField } from "../model/template";
import type { EditorState } from "../store/editorState";

/** The shown results came from another working text than the one now edited. */
export const resultsStale = ({ resultRun, templateText }: EditorState): boolean =>
  resultRun !== null && resultRun.input !== templateText;

/** The field a failed run's reason names, while the error banner still shows that run's failure. */
export function faultyField({ result, error }: EditorState, fields: readonly TemplateField[]): TemplateField | undefined {
  if (!result || result.statusCode === 0 || error !== runFailureText(result.statusCode, result.stdout, result.stderr)) return undefined;
  return fieldNamed(fields, solverReason(result.stdout, result.stderr)?.keys ?? []);
}

/** The field and, in a list, the entry that a failed run's reason names, while its failure still shows. */
export function faultyPlace(state: EditorState, fields: readonly TemplateField[]): FaultPlace | undefined {
  const { result } = state;
  if (!result || faultyField(state, fields) === undefined) return undefined;
  return faultPlace(state.templateText, fields, solverReason(result.stdout, result.stderr));
}
