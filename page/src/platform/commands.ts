import { assert, boolean, nullable, number, object, string, type Infer, type Struct } from "superstruct";

// The page's side of the host commands. Every answer is checked against its
// exact shape before use: a missing member, an unlisted member or a wrong type makes
// the call fail with the checker's message for the first fault.

export const ContentResponse = object({ content: string() });
export const PathResponse = object({ path: string() });
export const SolverRunResponse = object({
  status_code: nullable(number()),
  stdout: string(),
  stderr: string(),
  output_path: nullable(string()),
  output_text: nullable(string()),
});

export const StopResponse = object({ stopped: boolean() });

export type ContentResponse = Infer<typeof ContentResponse>;
export type PathResponse = Infer<typeof PathResponse>;
export type SolverRunResponse = Infer<typeof SolverRunResponse>;
export type StopResponse = Infer<typeof StopResponse>;

/** Sends one named command with its arguments; resolves with the parsed record or rejects with the failure. */
export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface CommandClient {
  readTemplate(otsRoot: string, templatePath: string): Promise<ContentResponse>;
  readTextFile(path: string): Promise<ContentResponse>;
  writeTextFile(path: string, content: string): Promise<PathResponse>;
  runSolver(otsRoot: string, solverName: string, inputFileName: string, content: string): Promise<SolverRunResponse>;
  /** Saves the text to the return's file and runs the solver on it there, output beside it. */
  runSolverOnFile(otsRoot: string, solverName: string, path: string, content: string): Promise<SolverRunResponse>;
  /** Ends the running solver; its run then fails with "Solver was stopped.". */
  stopSolver(): Promise<StopResponse>;
}

async function call<T>(invoke: Invoke, command: string, args: Record<string, unknown>, shape: Struct<T, any>): Promise<T> {
  const answer = await invoke(command, args);
  assert(answer, shape);
  return answer;
}

/** The texts go out exactly as given: the host trims where it has to. */
export function createCommandClient(invoke: Invoke): CommandClient {
  return {
    readTemplate: (otsRoot, templatePath) => call(invoke, "read_template", { otsRoot, templatePath }, ContentResponse),
    readTextFile: (path) => call(invoke, "read_text_file", { path }, ContentResponse),
    writeTextFile: (path, content) => call(invoke, "write_text_file", { path, content }, PathResponse),
    runSolver: (otsRoot, solverName, inputFileName, content) =>
      call(invoke, "run_solver", { otsRoot, solverName, inputFileName, content }, SolverRunResponse),
    runSolverOnFile: (otsRoot, solverName, path, content) =>
      call(invoke, "run_solver_on_file", { otsRoot, solverName, path, content }, SolverRunResponse),
    stopSolver: () => call(invoke, "stop_solver", {}, StopResponse),
  };
}
