import { array, assert, boolean, nullable, number, object, string, type Infer, type Struct } from "superstruct";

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

export const OtsFolderCheck = object({
  path: string(),
  has_templates: boolean(),
  has_bin: boolean(),
  forms_ready: number(),
});
export const FoundFolders = object({ paths: array(string()) });
export const OutputFileNames = object({ names: array(string()) });

export type ContentResponse = Infer<typeof ContentResponse>;
export type OtsFolderCheck = Infer<typeof OtsFolderCheck>;
export type FoundFolders = Infer<typeof FoundFolders>;
export type OutputFileNames = Infer<typeof OutputFileNames>;

/** What the folder check looks for of one form. */
export interface FormFiles {
  templatePath: string;
  solverName: string;
}
export type PathResponse = Infer<typeof PathResponse>;
export type SolverRunResponse = Infer<typeof SolverRunResponse>;

/** Sends one named command with its arguments; resolves with the parsed record or rejects with the failure. */
export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface CommandClient {
  readTemplate(otsRoot: string, templatePath: string): Promise<ContentResponse>;
  readTextFile(path: string): Promise<ContentResponse>;
  writeTextFile(path: string, content: string): Promise<PathResponse>;
  runSolver(otsRoot: string, solverName: string, inputFileName: string, content: string): Promise<SolverRunResponse>;
  /** Saves the content to the path, then runs the solver in that file's folder. */
  runSolverOnFile(otsRoot: string, solverName: string, path: string, content: string): Promise<SolverRunResponse>;
  checkOtsFolder(otsRoot: string, forms: readonly FormFiles[]): Promise<OtsFolderCheck>;
  findOtsFolders(): Promise<FoundFolders>;
  listOutputFiles(folder: string): Promise<OutputFileNames>;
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
    checkOtsFolder: (otsRoot, forms) =>
      call(
        invoke,
        "check_ots_folder",
        { otsRoot, forms: forms.map(({ templatePath, solverName }) => ({ templatePath, solverName })) },
        OtsFolderCheck,
      ),
    findOtsFolders: () => call(invoke, "find_ots_folders", {}, FoundFolders),
    listOutputFiles: (folder) => call(invoke, "list_output_files", { folder }, OutputFileNames),
  };
}
