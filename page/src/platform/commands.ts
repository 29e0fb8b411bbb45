import type { FolderFacts } from "../model/folderCheck";
import type { UnfinishedSave } from "../model/openFile";
import type { FolderFile } from "../model/returnForms";
import { array, assert, boolean, enums, nullable, number, object, optional, string, type Infer, type Struct } from "superstruct";

// The page's side of the host commands. Every answer is checked against its
// exact shape before use: a missing member, an unlisted member or a wrong type makes
// the call fail with the checker's message for the first fault.

export const ContentResponse = object({ content: string() });
export const PathResponse = object({ path: string() });
/**
 * A file's text with its stamp: which version of the file it is. Null (or, from a host that
 * keeps no stamps, missing) when the disk could not tell: then no change can be noticed.
 */
export const FileContentResponse = object({
  content: string(),
  stamp: optional(nullable(string())),
  /**
   * Only when the read found a save of the file cut short (Velltax killed mid-save): "completed"
   * when it finished that save, "set_aside" when the file had been changed or replaced since (or
   * the save's record was damaged) and that save's text was kept under another name, `kept_as`.
   */
  unfinished_save: optional(enums(["completed", "set_aside"])),
  kept_as: optional(string()),
});
/** A save's path as sent, with the stamp of the version it wrote. */
export const SavedResponse = object({ path: string(), stamp: optional(nullable(string())) });
export const StampResponse = object({ stamp: nullable(string()) });
export const KeptTextResponse = object({ text: nullable(string()), path: nullable(string()) });
export const SolverRunResponse = object({
  status_code: nullable(number()),
  stdout: string(),
  stderr: string(),
  output_path: nullable(string()),
  output_text: nullable(string()),
  file_stamp: optional(string()),
});

export const StopResponse = object({ stopped: boolean() });
export const WatchResponse = object({ watching: boolean() });
export const RunStatus = object({ waiting: boolean() });
export const ChosenPath = object({ path: nullable(string()) });
export const EmptyResponse = object({});
export const OtsFolderCheck = object({
  path: string(),
  has_templates: boolean(),
  has_bin: boolean(),
  forms_ready: number(),
  ready: optional(array(boolean())),
});
export const FoundOtsFolders = object({ paths: array(string()) });
export const OutputFileNames = object({ names: array(string()) });
export const ReturnFolderListing = object({
  files: array(object({ name: string(), first_line: string(), modified: number(), output_modified: nullable(number()) })),
  /** Only when the folder holds more ".txt" files than the host lists: how many were left out. */
  left_out: optional(number()),
});
export const CreatedFiles = object({ created: number() });
export const PdfFillResponse = object({ pdf_path: string(), stdout: string(), stderr: string() });
export const PdfPages = object({ pages: array(object({ width: number(), height: number() })) });
export const PdfPageImage = object({ png: string() });
const FileLook = object({ path: string(), found: boolean() });
export const FileLooks = object({ ots_folder: string(), paths: array(FileLook), in_ots_folder: array(FileLook) });

export type ContentResponse = Infer<typeof ContentResponse>;
export type PathResponse = Infer<typeof PathResponse>;
export type KeptTextResponse = Infer<typeof KeptTextResponse>;
export type StopResponse = Infer<typeof StopResponse>;
export type ChosenPath = Infer<typeof ChosenPath>;
export type EmptyResponse = Infer<typeof EmptyResponse>;
export type PdfPages = Infer<typeof PdfPages>;

// The page's own records, turned from the host's once here: nothing past this file reads a wire name.

/** A file's text; no `stamp` (or null) when the disk could not tell its version. */
export interface FileText {
  content: string;
  stamp?: string | null;
  /** Only when the read found a save of the file cut short. */
  unfinishedSave?: UnfinishedSave;
}
/** A save's path as sent, with the stamp of the version it wrote. */
export interface SavedFile {
  path: string;
  stamp?: string | null;
}
/** What an OpenTaxSolver folder holds. */
export type { FolderFacts };
export interface FileLook {
  path: string;
  found: boolean;
}
export interface FileLooks {
  otsFolder: string;
  paths: FileLook[];
  inOtsFolder: FileLook[];
}
export interface PdfFilled {
  pdfPath: string;
  stdout: string;
  stderr: string;
}
/** Where a return with a file is computed: its own folder, or the OpenTaxSolver folder with its full path. */
export type RunFolder = "returnFolder" | "otsFolder";
/** A solver run: its exit status (null when it had none) and, when it wrote one, its output file. */
export interface SolverRun {
  statusCode: number | null;
  stdout: string;
  stderr: string;
  outputPath: string | null;
  outputText: string | null;
  /** A run on a return's file: the file's stamp as the run left it (after its save); absent otherwise. */
  stamp?: string | null;
}
/** A return folder's `.txt` files. */
export type { FolderFile };
export interface ReturnFolderListing {
  files: FolderFile[];
  /** Only when the folder holds more ".txt" files than were listed: how many were left out. */
  leftOut?: number;
}
/** A new file for createTextFiles: its plain name in the folder and its text. */
export interface NewTextFile {
  name: string;
  content: string;
}

export type ChooserPurpose = "open" | "save" | "folder";
/** A catalogue form's two places inside an OpenTaxSolver folder, and the title words that find its template under another name. */
export interface FormPlaces {
  templatePath: string;
  solverName: string;
  titlePhrase?: string;
}

/** Sends one named command with its arguments; resolves with the parsed record or rejects with the failure. */
export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface CommandClient {
  /** With `titlePhrase`, a template not at `templatePath` is looked for in its folder by the words of its title. */
  readTemplate(otsRoot: string, templatePath: string, titlePhrase?: string): Promise<ContentResponse>;
  /** With `maxBytes`, a larger file is refused ("too_large", its size in words) before it is read. */
  readTextFile(path: string, maxBytes?: number): Promise<FileText>;
  /**
   * New files in one folder, all or none: refused ("exists") when anything at all already has one
   * of the names, and then nothing is left of the others.
   */
  createTextFiles(folder: string, files: NewTextFile[]): Promise<{ created: number }>;
  /**
   * Saves the text. With `expectedStamp` the host refuses ("... was changed by another program
   * since you opened it.") when the file on disk is no longer that version.
   */
  writeTextFile(path: string, content: string, expectedStamp?: string | null): Promise<SavedFile>;
  /** The stamp of the file at `path` now; null when there is none. */
  fileStamp(path: string): Promise<{ stamp: string | null }>;
  /** The open file ("" for none), for the host to watch; "velltax-file-changed" tells of another program's change. */
  watchFile(path: string): Promise<{ watching: boolean }>;
  /** Hands the host the working text while it is unsaved (null once nothing is), to be offered back after a crash. */
  keepWorkingText(text: string | null, path: string): Promise<EmptyResponse>;
  /** The text kept before the page's process ended unexpectedly; null when there is none. Asked once. */
  takeKeptText(): Promise<KeptTextResponse>;
  runSolver(otsRoot: string, solverName: string, inputFileName: string, content: string): Promise<SolverRun>;
  /**
   * Saves the text to the return's file and runs the solver on it, output beside it: in the
   * return's folder, or with `runIn` "otsFolder" in the OpenTaxSolver folder. With
   * `expectedStamp`, a file that needs the save but is no longer that version is left alone and
   * the run refused with the code `changed`, in the save's own words.
   */
  runSolverOnFile(
    otsRoot: string,
    solverName: string,
    path: string,
    content: string,
    runIn?: RunFolder,
    expectedStamp?: string | null,
  ): Promise<SolverRun>;
  /** Whether a file is at each path ("~/" is home) and at each name inside the OpenTaxSolver folder, with full paths. */
  lookForFiles(otsRoot: string, paths: string[], inOtsFolder: string[]): Promise<FileLooks>;
  /** Ends the running solver; its run then fails with "Solver was stopped.". */
  stopSolver(): Promise<StopResponse>;
  /** Whether a run waits for another Velltax computation to finish. */
  runStatus(): Promise<{ waiting: boolean }>;
  /** The desktop's file chooser; `path` is null when the user cancels. */
  /** The desktop's chooser; `title`, when given, says what it asks for in place of the purpose's own. */
  choosePath(purpose: ChooserPurpose, startPath: string, title?: string): Promise<ChosenPath>;
  /** The window title's mark of unsaved changes, and the open return's name when given. */
  setUnsavedChanges(unsaved: boolean, fileName?: string): Promise<EmptyResponse>;
  closeWindow(): Promise<EmptyResponse>;
  checkOtsFolder(otsRoot: string, forms: FormPlaces[]): Promise<FolderFacts>;
  findOtsFolders(): Promise<{ paths: string[] }>;
  listOutputFiles(folder: string): Promise<{ names: string[] }>;
  /** Every ".txt" file of a return's folder with its first line and the times of it and its output. */
  listReturnFolder(folder: string): Promise<ReturnFolderListing>;
  fillPdfForms(otsRoot: string, formDataName: string, outputPath: string, wholeDollars: boolean): Promise<PdfFilled>;
  pdfPageCount(path: string): Promise<PdfPages>;
  /** One page (0-based) as a base64 PNG, drawn at `scale` pixels a point. */
  renderPdfPage(path: string, page: number, scale: number): Promise<{ png: string }>;
  openInViewer(path: string): Promise<EmptyResponse>;
}

async function run(invoke: Invoke, command: string, args: Record<string, unknown>): Promise<SolverRun> {
  const answer = await call(invoke, command, args, SolverRunResponse);
  return {
    statusCode: answer.status_code,
    stdout: answer.stdout,
    stderr: answer.stderr,
    outputPath: answer.output_path,
    outputText: answer.output_text,
    ...(answer.file_stamp !== undefined ? { stamp: answer.file_stamp } : {}),
  };
}

async function call<T>(invoke: Invoke, command: string, args: Record<string, unknown>, shape: Struct<T, any>): Promise<T> {
  const answer = await invoke(command, args);
  assert(answer, shape);
  return answer;
}

/** The texts go out exactly as given: the host trims where it has to. */
export function createCommandClient(invoke: Invoke): CommandClient {
  return {
    readTemplate: (otsRoot, templatePath, titlePhrase) =>
      call(invoke, "read_template", titlePhrase === undefined ? { otsRoot, templatePath } : { otsRoot, templatePath, titlePhrase }, ContentResponse),
    readTextFile: async (path, maxBytes) => {
      const args = maxBytes === undefined ? { path } : { path, maxBytes };
      const { content, stamp, unfinished_save, kept_as } = await call(invoke, "read_text_file", args, FileContentResponse);
      if (unfinished_save === undefined) return { content, stamp: stamp ?? null };
      const unfinishedSave: UnfinishedSave = unfinished_save === "completed" ? "completed" : { keptAs: kept_as ?? "" };
      return { content, stamp: stamp ?? null, unfinishedSave };
    },
    createTextFiles: (folder, files) =>
      call(invoke, "create_text_files", { folder, files: files.map(({ name, content }) => ({ name, content })) }, CreatedFiles),
    writeTextFile: async (path, content, expectedStamp = null) => {
      const saved = await call(invoke, "write_text_file", { path, content, ...(expectedStamp !== null ? { expectedStamp } : {}) }, SavedResponse);
      return { path: saved.path, stamp: saved.stamp ?? null };
    },
    fileStamp: (path) => call(invoke, "file_stamp", { path }, StampResponse),
    watchFile: (path) => call(invoke, "watch_file", { path }, WatchResponse),
    keepWorkingText: (text, path) => call(invoke, "keep_working_text", { text, path }, EmptyResponse),
    takeKeptText: () => call(invoke, "take_kept_text", {}, KeptTextResponse),
    runSolver: (otsRoot, solverName, inputFileName, content) => run(invoke, "run_solver", { otsRoot, solverName, inputFileName, content }),
    // The run folder goes only when it is not the return's own, so that older hosts take the call.
    runSolverOnFile: (otsRoot, solverName, path, content, runIn = "returnFolder", expectedStamp = null) =>
      run(invoke, "run_solver_on_file", {
        otsRoot,
        solverName,
        path,
        content,
        ...(runIn === "returnFolder" ? {} : { runIn }),
        ...(expectedStamp !== null ? { expectedStamp } : {}),
      }),
    lookForFiles: async (otsRoot, paths, inOtsFolder) => {
      const looks = await call(invoke, "look_for_files", { otsRoot, paths, inOtsFolder }, FileLooks);
      return { otsFolder: looks.ots_folder, paths: looks.paths, inOtsFolder: looks.in_ots_folder };
    },
    stopSolver: () => call(invoke, "stop_solver", {}, StopResponse),
    runStatus: () => call(invoke, "run_status", {}, RunStatus),
    choosePath: (purpose, startPath, title) =>
      call(invoke, "choose_path", title === undefined ? { purpose, startPath } : { purpose, startPath, title }, ChosenPath),
    setUnsavedChanges: (unsaved, fileName) =>
      call(invoke, "set_unsaved_changes", fileName === undefined ? { unsaved } : { unsaved, fileName }, EmptyResponse),
    closeWindow: () => call(invoke, "close_window", {}, EmptyResponse),
    checkOtsFolder: async (otsRoot, forms) => {
      const facts = await call(
        invoke,
        "check_ots_folder",
        {
          otsRoot,
          forms: forms.map(({ templatePath, solverName, titlePhrase }) =>
            titlePhrase === undefined ? { templatePath, solverName } : { templatePath, solverName, titlePhrase },
          ),
        },
        OtsFolderCheck,
      );
      const checked = { path: facts.path, hasTemplates: facts.has_templates, hasBin: facts.has_bin, formsReady: facts.forms_ready };
      // One flag per form asked about, in order; an answer without them (or with another count) names none.
      return facts.ready?.length === forms.length ? { ...checked, ready: facts.ready } : checked;
    },
    findOtsFolders: () => call(invoke, "find_ots_folders", {}, FoundOtsFolders),
    listOutputFiles: (folder) => call(invoke, "list_output_files", { folder }, OutputFileNames),
    listReturnFolder: async (folder) => {
      const { files, left_out } = await call(invoke, "list_return_folder", { folder }, ReturnFolderListing);
      return {
        files: files.map((file) => ({ name: file.name, firstLine: file.first_line, modified: file.modified, outputModified: file.output_modified })),
        ...(left_out !== undefined ? { leftOut: left_out } : {}),
      };
    },
    fillPdfForms: async (otsRoot, formDataName, outputPath, wholeDollars) => {
      const filled = await call(invoke, "fill_pdf_forms", { otsRoot, formDataName, outputPath, wholeDollars }, PdfFillResponse);
      return { pdfPath: filled.pdf_path, stdout: filled.stdout, stderr: filled.stderr };
    },
    pdfPageCount: (path) => call(invoke, "pdf_page_count", { path }, PdfPages),
    renderPdfPage: (path, page, scale) => call(invoke, "render_pdf_page", { path, page, scale }, PdfPageImage),
    openInViewer: (path) => call(invoke, "open_in_viewer", { path }, EmptyResponse),
  };
}
