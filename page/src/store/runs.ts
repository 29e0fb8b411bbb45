// Runs and results, as transitions: what a solver run's answer changes; the run itself, with
// its questions and the look for the files a return names, is in runEffects.ts.

import { runFailureText, runSucceeded } from "../model/runOutcome";
import type { SolverRun } from "../platform/commands";
import type { EditorState, ResultRun } from "./editorState";

/** Said when "Compute tax" is asked for while "Compute all" goes on. */
export const OTHER_RUN_TEXT = "Compute all is running: Compute tax can start once it has finished.";

export interface FinishedRun {
  formId: string;
  /** The working text the solver ran on. */
  input: string;
  /** The return's file the run saved first; "" for a run in the scratch folder. */
  filePath: string;
  /** The file's version after the run saved it. */
  stamp: string | null;
  /** Whether the run's answer still belongs to the text shown (no other text was loaded meanwhile). */
  sameText: boolean;
  /** Whether the run came from the shipped stand-in, which computes no tax. */
  standIn: boolean;
}

/**
 * A run's answer: shown with the run it came from; a successful run is compared with `lastRun`,
 * the form's previous successful one. The return's file holds what the solver ran on.
 */
export function runFinished(
  state: Pick<EditorState, "outputFiles">,
  ran: FinishedRun,
  answer: SolverRun,
  lastRun: SolverRun | null,
): Partial<EditorState> {
  // A run that printed an `ERROR` line or the wrong-program warning failed, whatever its exit status.
  const completed = runSucceeded(answer);
  const run: ResultRun = { formId: ran.formId, input: ran.input, before: completed ? lastRun : null, pdfPath: null };
  const changes: Partial<EditorState> = {
    result: answer,
    resultRun: run,
    resultFromStandIn: ran.standIn,
    // A run may have written a new output file beside the return.
    ...(state.outputFiles ? { outputFiles: null } : {}),
    // The host saved the return's file with the text the solver ran on.
    ...(ran.filePath !== "" && ran.sameText ? { savedText: ran.input, fileStamp: ran.stamp } : {}),
  };
  if (!completed) return { ...changes, error: runFailureText(answer) };
  return { ...changes, notice: "Solver completed." };
}
