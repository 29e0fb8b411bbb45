// The editor's state: one flat record, drawn by the views a slice at a time. Each concern
// (the file and its saving, the folder, runs and results, the PDF) changes its own members
// through the pure transitions in its own file.

import { findForm } from "../model/catalogue";
import type { Preferences } from "../model/settings";
import type { WizardAnswers } from "../model/progress";
import type { FormFiles } from "../model/formFiles";
import type { CarryChange } from "../model/carryValues";
import type { LinkStatus } from "../model/fileLinks";
import { BUNDLED_MARKER } from "../model/folderCheck";
import type { FolderFacts, SolverRun } from "../platform/commands";
import type { Question } from "../ui/questions";

export type EditorTab = "wizard" | "fields" | "raw" | "results" | "return";
export type BusyState = "idle" | "loading" | "saving" | "running";

export interface EditorState {
  otsRoot: string;
  selectedFormId: string;
  templateText: string;
  activeTab: EditorTab;
  activeStepIndex: number;
  answers: WizardAnswers;
  searchText: string;
  inputFileName: string;
  loadPath: string;
  savePath: string;
  busyState: BusyState;
  error: string;
  /** The host's code of the failure the banner shows ("not_found", ...); "" for a text of the page's own. */
  errorCode: string;
  notice: string;
  result: SolverRun | null;
  /** The file the working text was loaded from or last saved to; "" when none. */
  filePath: string;
  /** The working text as last loaded or saved; any other text is unsaved work. */
  savedText: string;
  /** Which version of the file at `filePath` was loaded or saved (the host's stamp); null when unknown. */
  fileStamp: string | null;
  /** Each form's own file, kept between runs. */
  formFiles: FormFiles;
  /** The question on screen, if any. */
  question: Question | null;
  /** How `result` came about; set together with it. */
  resultRun: ResultRun | null;
  /** The last check of a folder the user settled on; shown while the field still holds it. */
  folderCheck: FolderCheckState | null;
  /** OpenTaxSolver folders found on this machine, offered while the shipped copy is in use. */
  foundFolders: string[];
  /** Whether `result` comes from the shipped stand-in, which computes no tax. */
  resultFromStandIn: boolean;
  /** The "_out.txt" files of the return's folder, for the lines that name another form's output. */
  outputFiles: OutputFilesState | null;
  /** The last look for the files the working text names, for the fields view. */
  linkChecks: LinkChecksState | null;
  /** "Bring values from a file" waiting for the user to pick the lines it changes. */
  carryQuestion: CarryQuestion | null;
}

export interface LinkChecksState {
  /** What was looked for (linkCheckKey): a status is shown only while its line still names the same file. */
  key: string;
  /** By field id: the name looked for and what was found. */
  statuses: ReadonlyMap<string, { name: string; status: LinkStatus }>;
  failure: string;
}

export interface CarryQuestion {
  path: string;
  /** The other file's text, and the working text the changes were listed against. */
  source: string;
  target: string;
  changes: CarryChange[];
  unplaced: string[];
  /** Last year's return: only the lines that carry over start ticked, not last year's amounts. */
  lastYear?: boolean;
}

export interface FolderCheckState {
  otsRoot: string;
  /** null while the check runs or when it failed. */
  facts: FolderFacts | null;
  failure: string;
  /** The host's code of that failure; "" when none. */
  failureCode?: string;
  /** The titles of the forms not ready in the folder, once looked for; null until then. */
  missingForms?: string[] | null;
  /** The ids of those forms, in the same order. */
  missingFormIds?: string[] | null;
}

export interface OutputFilesState {
  folder: string;
  names: string[];
  failure: string;
}

export interface ResultRun {
  formId: string;
  /** The working text the solver ran on: results are out of date once the text differs. */
  input: string;
  /** The previous successful run of the same form, for comparison; null after a failed run. */
  before: SolverRun | null;
  /** The PDF filled from this run's output, once filled. */
  pdfPath: string | null;
}

/** What the sidebar's file controls draw. */
export type FileSlice = Pick<EditorState, "selectedFormId" | "loadPath" | "savePath" | "inputFileName" | "filePath" | "templateText">;
/** What the folder field draws. */
export type FolderSlice = Pick<EditorState, "otsRoot" | "folderCheck" | "foundFolders">;
/** What the results view draws. */
export type RunSlice = Pick<EditorState, "result" | "resultRun" | "resultFromStandIn">;

export const isEdited = (state: EditorState): boolean => state.templateText !== state.savedText;

// Stored preferences may name this folder, which is on no user's machine: it reads
// as the shipped copy, so such a user still finds the forms.
const LEGACY_OTS_ROOT = "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM";

export function initialEditorState(stored: Preferences, answers: WizardAnswers, formFiles: FormFiles = new Map()): EditorState {
  const storedRoot = stored.otsRoot;
  const form = findForm(stored.selectedFormId);
  return {
    otsRoot: storedRoot && storedRoot !== LEGACY_OTS_ROOT ? storedRoot : BUNDLED_MARKER,
    selectedFormId: form.id,
    templateText: "",
    activeTab: "wizard",
    activeStepIndex: 0,
    answers,
    searchText: "",
    inputFileName: form.defaultFileName,
    loadPath: stored.loadPath ?? "",
    savePath: stored.savePath ?? "",
    busyState: "idle",
    error: "",
    errorCode: "",
    notice: "",
    result: null,
    filePath: "",
    savedText: "",
    fileStamp: null,
    formFiles,
    question: null,
    resultRun: null,
    folderCheck: null,
    foundFolders: [],
    resultFromStandIn: false,
    outputFiles: null,
    linkChecks: null,
    carryQuestion: null,
  };
}
