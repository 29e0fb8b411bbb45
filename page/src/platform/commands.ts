import { assert, nullable, number, object, string, type Infer, type Struct } from "superstruct";

// The page's side of the four host commands. Every answer is checked against its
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

/** The chooser's answer: null when the user cancels. */
export const ChosenPath = object({ path: nullable(string()) });
export const EmptyResponse = object({});

export type ContentResponse = Infer<typeof ContentResponse>;
export type PathResponse = Infer<typeof PathResponse>;
export type SolverRunResponse = Infer<typeof SolverRunResponse>;
export type ChosenPath = Infer<typeof ChosenPath>;
export type EmptyResponse = Infer<typeof EmptyResponse>;
export type ChooserPurpose = "open" | "save" | "folder";

/** Sends one named command with its arguments; resolves with the parsed record or rejects with the failure. */
export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface CommandClient {
  readTemplate(otsRoot: string, templatePath: string): Promise<ContentResponse>;
  readTextFile(path: string): Promise<ContentResponse>;
  writeTextFile(path: string, content: string): Promise<PathResponse>;
  runSolver(otsRoot: string, solverName: string, inputFileName: string, content: string): Promise<SolverRunResponse>;
  choosePath(purpose: ChooserPurpose, startPath: string): Promise<ChosenPath>;
  setUnsavedChanges(unsaved: boolean): Promise<EmptyResponse>;
  closeWindow(): Promise<EmptyResponse>;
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
    choosePath: (purpose, startPath) => call(invoke, "choose_path", { purpose, startPath }, ChosenPath),
    setUnsavedChanges: (unsaved) => call(invoke, "set_unsaved_changes", { unsaved }, EmptyResponse),
    closeWindow: () => call(invoke, "close_window", {}, EmptyResponse),
  };
}
