// Whether a solver's run is one the user may take figures from. Its exit status is not
// enough: a solver that cannot open a file its return names writes an `ERROR` line into
// its output, computes as if the file were empty and still exits 0, and a solver given
// another form's file warns and reads on. Either way the figures are wrong.

import { solverReason, type SolverReason } from "./results";

/** What of a solver's run the rule reads. */
export interface RunAnswer {
  statusCode: number | null;
  stdout: string;
  stderr: string;
  outputText: string | null;
}

export type RunFault =
  /** The solver said the file is of another form (it then reads on, or stops at a key it did not expect). */
  | { kind: "wrongProgram"; expected: string; found: string; reason: SolverReason }
  /** A line beginning `ERROR` in its output or console, whatever the exit status. */
  | { kind: "error"; status: number | null; reason: SolverReason }
  /** It exited with another status than 0, or was ended by a signal. */
  | { kind: "status"; status: number | null; reason: SolverReason | null };

const ERROR_LINE = /^\s*ERROR/;
const WRONG_PROGRAM = /Looks like wrong Program/i;
const EXPECTING = /^\s*Expecting:\s*'?(.*?)'?\s*$/m;
const FOUND = /^\s*But found:\s*'?(.*?)'?\s*$/m;

/** The texts a run leaves, standard output first, as the solver prints its reason there. */
const textsOf = (run: RunAnswer): string[] => [run.stdout, run.stderr, run.outputText ?? ""];

/** The first line beginning `ERROR` in the texts, with the keys it names. */
function errorLine(texts: readonly string[]): SolverReason | null {
  for (const text of texts) {
    for (const raw of text.split("\n")) {
      if (ERROR_LINE.test(raw)) return solverReason(raw) ?? { line: raw.trim(), keys: [] };
    }
  }
  return null;
}

/** Why the run's figures are not to be taken, or null for a good run. */
export function runFault(run: RunAnswer): RunFault | null {
  const texts = textsOf(run);
  const warned = texts.find((text) => WRONG_PROGRAM.test(text));
  if (warned !== undefined) {
    const line = warned.split("\n").find((raw) => WRONG_PROGRAM.test(raw))!.trim();
    return { kind: "wrongProgram", expected: EXPECTING.exec(warned)?.[1] ?? "", found: FOUND.exec(warned)?.[1] ?? "", reason: { line, keys: [] } };
  }
  const error = errorLine(texts);
  if (error !== null) return { kind: "error", status: run.statusCode, reason: error };
  if (run.statusCode === 0) return null;
  return { kind: "status", status: run.statusCode, reason: solverReason(run.stdout, run.stderr) };
}

/** Whether the run is a good one, whose figures may be shown. */
export const runSucceeded = (run: RunAnswer): boolean => runFault(run) === null;

/** The fault in one line, for a form's status and the live figure: the solver's own line where it gives one. */
export function faultReason(fault: RunFault): string {
  switch (fault.kind) {
    case "wrongProgram": {
      const title = fault.expected !== "" ? `: it looks for the title '${fault.expected}'${fault.found !== "" ? ` but found '${fault.found}'` : ""}` : "";
      return `Wrong solver for this file${title}.`;
    }
    case "error":
      return fault.reason.line;
    case "status":
      return fault.reason?.line ?? `The solver exited with status ${fault.status ?? "unknown"}.`;
  }
}

/** The fault in plain words for the banner, with the solver's own line. */
export function faultText(fault: RunFault): string {
  switch (fault.kind) {
    case "wrongProgram":
      return `The solver says this file is not of its form, so its figures are wrong. ${faultReason(fault)}`;
    case "error":
      return fault.status === 0
        ? `The solver reported an error, so its figures are wrong: ${fault.reason.line}`
        : `Solver exited with status ${fault.status ?? "unknown"}. ${fault.reason.line}`;
    case "status":
      return `Solver exited with status ${fault.status ?? "unknown"}.${fault.reason ? ` ${fault.reason.line}` : ""}`;
  }
}

/** The banner text of a run that failed for the user; "" for a good run. */
export function runFailureText(run: RunAnswer): string {
  const fault = runFault(run);
  return fault === null ? "" : faultText(fault);
}

/** The one line of a failed run (a form's status, the live figure); "" for a good run. */
export function runFailureReason(run: RunAnswer): string {
  const fault = runFault(run);
  return fault === null ? "" : faultReason(fault);
}
