// The official forms filled from a run, as transitions; the fill itself is in pdfEffects.ts.

import { findForm } from "../model/catalogue";
import type { EditorState, ResultRun } from "./editorState";

/** What the fill needs from the run shown: its form's PDF data and its output file. */
export function pdfRequest({ result, resultRun }: Pick<EditorState, "result" | "resultRun">): { formDataName: string; outputPath: string } {
  return { formDataName: findForm(resultRun?.formId).pdfDataName ?? "", outputPath: result?.outputPath ?? "" };
}

/** The filled PDF goes with the run it was filled from, and only while that run is still the one shown. */
export function pdfFilled(state: Pick<EditorState, "resultRun">, run: ResultRun | null, pdfPath: string): Partial<EditorState> {
  return run && state.resultRun === run ? { resultRun: { ...run, pdfPath } } : {};
}
