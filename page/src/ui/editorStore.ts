// The editor's state and every action on it, apart from the drawing so the rules
// can be checked without a window. EditorApp draws from getState() and calls the
// actions; nothing here knows about the view layer or the local storage.

import { findForm, formCatalogue, type FormDefinition } from "../model/catalogue";
import type { Preferences } from "../model/settings";
import type { Answer, WizardAnswers } from "../model/progress";
import type { WizardQuestion } from "../model/wizard";
import { rewriteField, setFieldEntries, type EntryText, type TemplateField } from "../model/template";
import { FieldList } from "./fieldList";
import type { ChooserPurpose, CommandClient, OtsFolderCheck, SolverRunResponse } from "../platform/commands";
import { errorText } from "./errorText";
import { failureCode } from "../platform/invoke";
import { rememberFile, type FormFiles } from "../model/formFiles";
import { UndoHistory } from "../model/undoHistory";
import { answerChanges, changeLine } from "../model/answersForReturn";
import { changedOnDiskText, type Choice, type Question } from "./questions";
import { runFailureText } from "../model/results";
import { BUNDLED_MARKER, isBundledRoot } from "../model/folderCheck";
import { holdsAnotherForm, loadedFileNotice, titleOf, writtenForAnotherForm } from "../model/formDetection";
import { carryChanges, carryValues, templateModel, type CarryChange } from "../model/carryValues";
import { TemplateTitles } from "./templateTitles";
import { otherUnsavedWork, settleOtherWork } from "./otherUnsavedWork";
import { fileLinks, linkCheckKey, lookRequest, looksFrom, missingLinks, planLinks, type FileLink, type LinkPlan, type LinkStatus } from "../model/fileLinks";
import { baseName, isOtsTemplateFile, returnSubject, templateFolder, unfinishedSaveText, type UnfinishedSave } from "../model/openFile";
import { WAITING_TEXT } from "./runWait";

/** Said when "Compute tax" is asked for while "Compute all" goes on. */
export const OTHER_RUN_TEXT = "Compute all is running: Compute tax can start once it has finished.";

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
  notice: string;
  result: SolverRunResponse | null;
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
}

export interface FolderCheckState {
  otsRoot: string;
  /** null while the check runs or when it failed. */
  facts: OtsFolderCheck | null;
  failure: string;
  /** The titles of the forms not ready in the folder, once looked for; null until then. */
  missingForms?: string[] | null;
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
  before: SolverRunResponse | null;
  /** The PDF filled from this run's output, once filled. */
  pdfPath: string | null;
}

export const isEdited = (state: EditorState): boolean => state.templateText !== state.savedText;

const unplacedText = (unplaced: readonly string[]) => (unplaced.length > 0 ? ` No place here for: ${unplaced.join(", ")}.` : "");

// A read that fails this way found no file; any other failure is worth showing.
const isMissingFile = (failure: unknown): boolean => failureCode(failure) === "not_found";

/**
 * A load's banner: its own notice, and what became of a save of the file cut short when the read
 * found one. A finished save is good news beside the notice; a dropped one is shown as an error.
 */
const loadBanner = (notice: string, path: string, unfinished: UnfinishedSave | undefined): Partial<EditorState> => {
  if (unfinished === undefined) return { notice };
  const told = unfinishedSaveText(path, unfinished);
  return unfinished === "completed" ? { notice: `${notice} ${told}` } : { notice, error: told };
};

// A save the host refused because the file is no longer the version the page holds.
const isChangedOnDisk = (failure: unknown): boolean =>
  errorText(failure).endsWith(" was changed by another program since you opened it.");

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

type Listener = () => void;

export class EditorStore {
  private state: EditorState;
  private readonly listeners = new Set<Listener>();
  /** Commands sent and not yet answered; the page is idle only when none is left. */
  private outstanding = 0;
  /** Chains (Compute tax) holding the page busy between their steps. */
  private held = 0;
  /**
   * Number of the latest command that replaces the working text (a template or
   * file load). The answer of an earlier one is dropped, so the selected form,
   * the text and the solver input name always come from the same load.
   */
  private latestTextLoad = 0;
  private started = false;
  private startLoad: Promise<void> | null = null;
  private readonly fieldList = new FieldList();
  private readonly history = new UndoHistory();
  private answerQuestion: ((choice: Choice) => void) | null = null;
  /** The last successful run of each form, by form id. */
  private readonly lastRuns = new Map<string, SolverRunResponse>();
  private readonly titles: TemplateTitles;
  /** The folder text last checked and used; leaving the field with it unchanged does nothing. */
  private settledRoot: string;
  private folderCheckTicket = 0;
  private searchedFolders = false;
  private linkCheckTicket = 0;
  /** Looks whether a run waits for another computation while it goes on; none until the window sets one. */
  private runWaitWatch: ((onWaiting: (waiting: boolean) => void) => () => void) | null = null;
  private otherRun: () => boolean = () => false;
  /** The stamp whose file was last said to have changed on disk: said once, not on every look. */
  private toldChangedStamp: string | null = null;

  constructor(
    private readonly client: CommandClient,
    initial: EditorState,
    private readonly now: () => number = Date.now,
  ) {
    this.state = initial;
    this.titles = new TemplateTitles(client);
    this.settledRoot = initial.otsRoot;
  }

  getState = (): EditorState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(changes: Partial<EditorState>): void {
    this.state = { ...this.state, ...changes };
    for (const listener of this.listeners) listener();
  }

  /**
   * The frame every command action follows: busy and clear banners, send, then
   * apply the success changes or the error together with the return to idle.
   */
  private runCommand<T>(
    busyState: BusyState,
    atStart: Partial<EditorState>,
    replacesText: boolean,
    send: () => Promise<T>,
    onSuccess: (answer: T) => Partial<EditorState>,
  ): Promise<void> {
    const ticket = replacesText ? ++this.latestTextLoad : 0;
    this.outstanding++;
    this.update({ ...atStart, busyState, error: "", notice: "" });
    let pending: Promise<T>;
    try {
      pending = send();
    } catch (failure) {
      pending = Promise.reject(failure);
    }
    // An answer sets only its own banner line: when commands overlap, an error of
    // one stays in view after the other succeeds. A superseded load (its success
    // or its failure) is about a text the page no longer shows, so it is dropped.
    const finish = (changes: () => Partial<EditorState>) => {
      this.outstanding--;
      const superseded = replacesText && ticket !== this.latestTextLoad;
      this.update({
        ...(superseded ? {} : changes()),
        ...(this.outstanding === 0 ? { busyState: "idle" as const } : {}),
      });
    };
    return pending.then(
      (answer) => finish(() => onSuccess(answer)),
      (failure) => finish(() => ({ error: errorText(failure) })),
    );
  }

  private selectedForm(): FormDefinition {
    return findForm(this.state.selectedFormId);
  }

  /** "Blank template": the selected form's template, after the question about unsaved work. */
  loadTemplate = (form: FormDefinition = this.selectedForm()): Promise<void> =>
    this.unlessCancelled(() => this.readBlank(form));

  private readBlank(form: FormDefinition): Promise<void> {
    const otsRoot = this.state.otsRoot;
    return this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTemplate(otsRoot, form.templatePath),
      (answer) => {
        this.titles.remember(otsRoot, form, answer.content);
        return {
          ...this.textLoaded(answer.content, ""),
          inputFileName: form.defaultFileName,
          notice: `Loaded ${form.title} template.`,
        };
      },
    );
  }

  /** The form's own file when it has one that can be read, else its blank template. */
  private openForm(form: FormDefinition): Promise<void> {
    const path = this.state.formFiles.get(form.id) ?? "";
    if (path === "") return this.readBlank(form);
    const otsRoot = this.state.otsRoot;
    return this.runCommand(
      "loading",
      {},
      true,
      async () => {
        try {
          const { content, stamp, unfinished_save } = await this.client.readTextFile(path);
          return { text: content, stamp: stamp ?? null, fromFile: true, failure: "", unfinished: unfinished_save };
        } catch (failure) {
          const blank = await this.client.readTemplate(otsRoot, form.templatePath);
          return { text: blank.content, stamp: null, fromFile: false, failure: isMissingFile(failure) ? "" : errorText(failure), unfinished: undefined };
        }
      },
      ({ text, stamp, fromFile, failure, unfinished }) => ({
        ...this.textLoaded(text, fromFile ? path : "", stamp),
        inputFileName: form.defaultFileName,
        error: failure,
        ...loadBanner(fromFile ? `Opened ${path}.` : `Loaded ${form.title} template.`, path, unfinished),
      }),
    );
  }

  /** What every load of a new working text changes: the save path follows the file it came from. */
  private textLoaded(text: string, filePath: string, fileStamp: string | null = null): Partial<EditorState> {
    this.history.clear();
    return {
      templateText: text,
      savedText: text,
      filePath,
      savePath: filePath,
      fileStamp,
      // The load path shows the file that is open, never the one before it.
      ...(filePath !== "" ? { loadPath: filePath } : {}),
      result: null,
    };
  }

  selectForm = (id: string): Promise<void> => {
    const form = findForm(id);
    return this.unlessCancelled(() => {
      // A search belongs to the form it was typed for.
      this.update({ selectedFormId: form.id, ...(form.id !== this.state.selectedFormId ? { searchText: "" } : {}) });
      return this.openForm(form);
    });
  };

  /** Loads the file at the load path; the selected form follows the file's title when a template of the folder has it. */
  loadFile = (): Promise<void> => {
    // The path as clicked: saving the unsaved work first moves the load path to the saved file.
    const path = this.state.loadPath;
    return this.unlessCancelled(() => {
      const otsRoot = this.state.otsRoot;
      const selected = this.selectedForm();
      return this.runCommand(
        "loading",
        {},
        true,
        async () => {
          const { content, stamp, unfinished_save } = await this.client.readTextFile(path);
          const title = titleOf(content);
          const matched = title === null ? null : await this.titles.formWithTitle(otsRoot, title, selected, formCatalogue);
          return { content, stamp: stamp ?? null, title, matched, unfinished: unfinished_save };
        },
        ({ content, stamp, title, matched, unfinished }) => {
          const form = matched ?? selected;
          return {
            ...this.textLoaded(content, path, stamp),
            formFiles: rememberFile(this.state.formFiles, form.id, path),
            activeTab: "fields",
            ...(form !== selected ? { selectedFormId: form.id, inputFileName: form.defaultFileName, searchText: "" } : {}),
            ...loadBanner(loadedFileNotice(path, title, matched, selected), path, unfinished),
          };
        },
      );
    });
  };

  saveFile = (): Promise<void> => this.save().then(() => undefined);

  /** Saves to the save path, or asks for one when there is none; true when the text was written. */
  save = (): Promise<boolean> => (this.state.savePath === "" ? this.saveAs() : this.saveChecked(this.state.savePath));

  /** "Save as": the chooser fills the save path, then the text is saved there. */
  saveAs = (): Promise<boolean> =>
    this.saveAsFrom(this.state.savePath || this.state.filePath || `~/${this.selectedForm().defaultFileName}`);

  private async saveAsFrom(start: string): Promise<boolean> {
    const path = await this.choose("save", start);
    if (path === null) return false;
    this.update({ savePath: path });
    return this.saveChecked(path);
  }

  /**
   * OpenTaxSolver's own templates and examples are the user's blank starting points: a save
   * over one asks first and offers a file of the user's own, in the home folder.
   */
  private async saveChecked(path: string): Promise<boolean> {
    const root = this.resolvedRoot();
    if (!isOtsTemplateFile(path, root) && !isOtsTemplateFile(path, this.state.otsRoot)) return this.saveTo(path);
    const choice = await this.ask({ kind: "otsFile", subject: baseName(path) });
    if (choice === "saveAs") return this.saveAsFrom(`~/${baseName(path)}`);
    return choice === "replace" ? this.saveTo(path) : false;
  }

  private saveTo(path: string): Promise<boolean> {
    // The text as it stands now is what is written, whatever happens meanwhile.
    const content = this.state.templateText;
    const formId = this.state.selectedFormId;
    const form = this.selectedForm();
    const otsRoot = this.state.otsRoot;
    const load = this.latestTextLoad;
    // Saving over the file the text came from: only over the version it came from, unless the user says so.
    const expected = path === this.state.filePath ? this.state.fileStamp : null;
    let written = false;
    let reload = false;
    return this.runCommand(
      "saving",
      {},
      false,
      async () => {
        if (!(await this.mayWriteOver(path, content, form, otsRoot))) return null;
        try {
          return await this.client.writeTextFile(path, content, expected);
        } catch (failure) {
          if (!isChangedOnDisk(failure)) throw failure;
          const choice = await this.ask({ kind: "changedOnDisk", name: baseName(path) });
          if (choice === "overwrite") return this.client.writeTextFile(path, content, null);
          reload = choice === "reload";
          return null;
        }
      },
      (answer): Partial<EditorState> => {
        if (answer === null) return {};
        written = true;
        const formFiles = rememberFile(this.state.formFiles, formId, path);
        // A text loaded while this save ran is not what was saved.
        if (load !== this.latestTextLoad) return { formFiles, notice: `Saved ${answer.path}.` };
        return {
          savedText: content,
          filePath: path,
          savePath: path,
          loadPath: path,
          fileStamp: answer.stamp ?? null,
          formFiles,
          notice: `Saved ${answer.path}.`,
        };
      },
    ).then(() => (reload ? this.reloadFile().then(() => false) : written));
  }

  /** Reads the working text's file again as it is on disk now; the edits made since it was loaded go. */
  private reloadFile(): Promise<void> {
    const path = this.state.filePath;
    return this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTextFile(path),
      ({ content, stamp, unfinished_save }) => ({
        ...this.textLoaded(content, path, stamp ?? null),
        ...loadBanner(`Reloaded ${path}.`, path, unfinished_save),
      }),
    );
  }

  /**
   * Before the text goes over its own file (a save, or a run that saves first): true when the file
   * is still the version loaded or saved, or the user chose to overwrite it. "Reload" reads it again.
   */
  private async mayOverwriteOwnFile(): Promise<boolean> {
    const { filePath, fileStamp } = this.state;
    if (filePath === "" || fileStamp === null) return true;
    const now = await this.client.fileStamp(filePath).then(
      ({ stamp }) => stamp,
      () => fileStamp,
    );
    if (now === fileStamp) return true;
    const choice = await this.ask({ kind: "changedOnDisk", name: baseName(filePath) });
    if (choice === "reload") await this.reloadFile();
    return choice === "overwrite";
  }

  /** Another part of the page saved `text` to `path`: when that is the open file as saved, its new version is the one held. */
  noteFileWritten = async (path: string, text: string): Promise<void> => {
    if (path !== this.state.filePath || text !== this.state.savedText) return;
    let stamp: string | null;
    try {
      stamp = (await this.client.fileStamp(path)).stamp;
    } catch {
      return;
    }
    if (path === this.state.filePath && text === this.state.savedText) this.update({ fileStamp: stamp });
  };

  /** Whether the file is still the version loaded or saved; says so in the banner at once when it is not. */
  checkFileOnDisk = async (): Promise<void> => {
    const { filePath, fileStamp } = this.state;
    if (filePath === "" || fileStamp === null || this.outstanding > 0 || fileStamp === this.toldChangedStamp) return;
    let now: string | null;
    try {
      now = (await this.client.fileStamp(filePath)).stamp;
    } catch {
      return;
    }
    // A load or save meanwhile changed what the page holds: this answer is about a version gone.
    if (this.outstanding > 0 || this.state.filePath !== filePath || this.state.fileStamp !== fileStamp) return;
    // Two looks at once (the host's word and the focus) say it once.
    if (now === fileStamp || fileStamp === this.toldChangedStamp) return;
    this.toldChangedStamp = fileStamp;
    this.update({ error: `${changedOnDiskText(baseName(filePath))}.`, notice: "" });
  };

  /**
   * False when the file at `path` holds another form and the user keeps it. The
   * form's title is its template's when read, else the working text's own. A
   * file that cannot be read is no obstacle.
   */
  private async mayWriteOver(path: string, content: string, form: FormDefinition, otsRoot: string): Promise<boolean> {
    let existing: string;
    try {
      existing = (await this.client.readTextFile(path)).content;
    } catch {
      return true;
    }
    // A file whose title is the working text's own holds this same return, whatever form it fits.
    if (titleOf(existing) === titleOf(content)) return true;
    const formTitle = this.titles.known(otsRoot, form) ?? titleOf(content);
    return !holdsAnotherForm(existing, formTitle) || (await this.ask({ kind: "otherForm", subject: baseName(path) })) === "replace";
  }

  /**
   * Asks Save/Discard/Cancel while there are unsaved changes. True to go on: after a
   * successful save, a discard, or at once when nothing is unsaved.
   */
  confirmDiscard = async (): Promise<boolean> => {
    // An edited trades spreadsheet belongs to this return: it is settled first.
    if (otherUnsavedWork() !== null && !(await settleOtherWork())) return false;
    if (!isEdited(this.state)) return true;
    const choice = await this.ask({ kind: "unsaved", subject: this.returnSubject() });
    if (choice === "discard") return true;
    return choice === "save" && this.save();
  };

  /** Runs `go` when nothing is unsaved (at once, so the page follows the click) or the user lets it. */
  private unlessCancelled(go: () => Promise<void> | void): Promise<void> {
    if (!isEdited(this.state) && otherUnsavedWork() === null) return Promise.resolve(go());
    return this.confirmDiscard().then((goOn) => (goOn ? go() : undefined));
  }

  private ask(question: Question): Promise<Choice> {
    // One question at a time: whatever asks while one is open is cancelled.
    if (this.answerQuestion !== null) return Promise.resolve("cancel");
    // The chains that hold the page busy let go while the user answers.
    const held = this.held;
    this.outstanding -= held;
    return new Promise<Choice>((resolve) => {
      this.answerQuestion = (choice) => {
        // Taken again before the chain goes on.
        this.outstanding += held;
        if (held > 0) this.update({ busyState: "running" });
        resolve(choice);
      };
      this.update({ question, ...(this.outstanding === 0 ? { busyState: "idle" as const } : {}) });
    });
  }

  /** The user's answer to the question on screen. */
  answer = (choice: Choice): void => {
    const resolve = this.answerQuestion;
    if (resolve === null) return;
    this.answerQuestion = null;
    this.update({ question: null });
    resolve(choice);
  };

  /** The desktop's chooser; null when cancelled or when it cannot be shown (the banner then says why). */
  private async choose(purpose: ChooserPurpose, startPath: string): Promise<string | null> {
    try {
      return (await this.client.choosePath(purpose, startPath)).path || null;
    } catch (failure) {
      this.update({ error: errorText(failure), notice: "" });
      return null;
    }
  }

  /** The chooser beside the load path (and Ctrl+O): the chosen file fills the path and is loaded. */
  chooseFileToLoad = async (): Promise<void> => {
    // At the path typed (which follows the open return), else in the folder of the form's blank template.
    const root = this.resolvedRoot();
    const formFolder = root === "" ? "" : templateFolder(root, this.selectedForm());
    const path = await this.choose("open", this.state.loadPath || this.state.filePath || formFolder || "~/");
    if (path === null) return;
    this.update({ loadPath: path });
    return this.loadFile();
  };

  chooseOtsFolder = async (): Promise<void> => {
    const root = this.state.otsRoot.trim();
    const path = await this.choose("folder", root === "" || root === BUNDLED_MARKER ? "~/" : root);
    if (path !== null) await this.useFolder(path);
  };

  /** The open return as the questions name it. */
  returnSubject = (): string => returnSubject(this.state.filePath, this.selectedForm());

  /** The OpenTaxSolver folder as a path: the checked one (the shipped copy's place) or the one typed; "" when unknown. */
  private resolvedRoot(): string {
    const { otsRoot, folderCheck } = this.state;
    if (folderCheck?.otsRoot === otsRoot && folderCheck.facts) return folderCheck.facts.path;
    return isBundledRoot(otsRoot) ? "" : otsRoot.trim();
  }

  /** The window's close button while there are unsaved changes: closes unless the user keeps the window. */
  close = async (): Promise<void> => {
    if (!(await this.confirmDiscard())) return;
    try {
      await this.client.closeWindow();
    } catch (failure) {
      this.update({ error: errorText(failure), notice: "" });
    }
  };

  canUndo = (): boolean => this.history.canUndo;
  canRedo = (): boolean => this.history.canRedo;

  undo = (): void => {
    const text = this.history.undo(this.state.templateText);
    if (text !== null) this.update({ templateText: text });
  };

  redo = (): void => {
    const text = this.history.redo(this.state.templateText);
    if (text !== null) this.update({ templateText: text });
  };

  /**
   * Runs the selected form's solver: on the working text's own file in its
   * folder when it has one (the host saves it first), else in the scratch
   * folder. Asks first when the text's title does not hold the form's template
   * title.
   */
  computeTax = (): Promise<void> => {
    if (this.otherRun()) {
      this.update({ notice: OTHER_RUN_TEXT });
      return Promise.resolve();
    }
    // The solver reads a trades spreadsheet from its file: the grid's unsaved changes are settled first.
    if (otherUnsavedWork() !== null) return settleOtherWork().then((goOn) => (goOn ? this.computeTax() : undefined));
    return this.holdingBusy(() => this.computeSteps());
  };

  /** Compute tax's steps: the stamp look, the look for named files, the run, with their questions. */
  private computeSteps(): Promise<void> {
    const form = this.selectedForm();
    const templateTitle = this.titles.known(this.state.otsRoot, form);
    // A run on the return's own file saves it first: as a save, it asks when another program changed the file.
    const run = (): Promise<void> =>
      this.state.filePath === "" || this.state.fileStamp === null
        ? this.runWithLinks()
        : this.mayOverwriteOwnFile().then((goOn) => (goOn ? this.runWithLinks() : undefined));
    if (!writtenForAnotherForm(this.state.templateText, templateTitle)) return run();
    return this.ask({ kind: "anotherForm" }).then((choice) => (choice === "compute" ? run() : undefined));
  }

  /**
   * Keeps the page busy from a chain's first step to its last, so that no idle moment (its
   * buttons enabled, the last banner still up) shows between them; a question on the way is
   * asked with the page idle, as any other.
   */
  private async holdingBusy(chain: () => Promise<void>): Promise<void> {
    this.held++;
    this.outstanding++;
    this.update({ busyState: "running" });
    try {
      await chain();
    } finally {
      this.held--;
      this.outstanding--;
      if (this.outstanding === 0) this.update({ busyState: "idle" });
    }
  }

  /**
   * Looks for the files the return names first: the run starts in the folder where
   * they resolve, and never with a named file missing unless the user says so.
   */
  private async runWithLinks(): Promise<void> {
    const links = fileLinks(this.fieldsOf(this.state.templateText)).filter((link) => link.name !== "");
    if (links.length === 0) return this.runSolver("returnFolder");
    const looked: { plan?: LinkPlan } = {};
    await this.runCommand(
      "running",
      {},
      false,
      () =>
        this.lookForLinks(links).catch((failure) => {
          throw `Could not look for the files this return names: ${errorText(failure)}`;
        }),
      (plan) => {
        looked.plan = plan;
        return {};
      },
    );
    const plan = looked.plan;
    if (plan === undefined) return;
    const missing = missingLinks(links, plan);
    if (missing.length > 0 && (await this.ask({ kind: "missingLinks", missing })) !== "compute") return;
    return this.runSolver(plan.runFolder);
  }

  private async lookForLinks(links: readonly FileLink[]): Promise<LinkPlan> {
    const { otsRoot, filePath } = this.state;
    const { candidates, request } = lookRequest(links, filePath);
    const answer = await this.client.lookForFiles(otsRoot, request.paths, request.inOtsFolder);
    return planLinks(links, looksFrom(candidates, answer), filePath !== "");
  }

  /** Looks for the files the working text names and keeps what was found for the fields view. */
  checkLinks = async (): Promise<void> => {
    const { otsRoot, filePath, templateText } = this.state;
    const links = fileLinks(this.fieldsOf(templateText)).filter((link) => link.name !== "");
    const key = linkCheckKey(otsRoot, filePath, links);
    const ticket = ++this.linkCheckTicket;
    if (links.length === 0) {
      if (this.state.linkChecks !== null) this.update({ linkChecks: null });
      return;
    }
    let changes: LinkChecksState;
    try {
      const plan = await this.lookForLinks(links);
      const statuses = new Map(links.map((link, index) => [link.field.id, { name: link.name, status: plan.statuses[index]! }]));
      changes = { key, statuses, failure: "" };
    } catch (failure) {
      changes = { key, statuses: new Map(), failure: errorText(failure) };
    }
    if (ticket === this.linkCheckTicket) this.update({ linkChecks: changes });
  };

  /** Writes a full path into a line that names a file: one step of its own to undo. */
  writeLinkPath = (field: TemplateField, path: string): void => {
    const before = this.state.templateText;
    const templateText = rewriteField(before, field, path);
    this.history.record(before, templateText, `link ${field.id}`, this.now());
    this.update({ templateText });
  };

  /** The chooser for a line that names a file; the chosen file's full path is written into it. */
  chooseLinkedFile = async (field: TemplateField): Promise<void> => {
    const start = this.state.filePath || "~/";
    const path = await this.choose("open", start);
    if (path !== null) this.writeLinkPath(field, path);
  };

  private runSolver(runIn: "returnFolder" | "otsFolder"): Promise<void> {
    const form = this.selectedForm();
    const { otsRoot, filePath, fileStamp, inputFileName, templateText: input } = this.state;
    const resultFromStandIn = isBundledRoot(otsRoot);
    const load = this.latestTextLoad;
    return this.runCommand(
      "running",
      { activeTab: "results" },
      false,
      async () => {
        if (filePath === "") return { ...(await this.waitShown(() => this.client.runSolver(otsRoot, form.solverName, inputFileName, input))), stamp: null };
        const answer = await this.client.runSolverOnFile(otsRoot, form.solverName, filePath, input, runIn);
        if (fileStamp === null) return { ...answer, stamp: null };
        // The host saved the file: its new version is the one the page now holds.
        const stamp = await this.client.fileStamp(filePath).then(
          (r) => r.stamp,
          () => null,
        );
        return { ...answer, stamp };
      },
      ({ stamp, ...answer }) => {
        const run: ResultRun = { formId: form.id, input, before: null, pdfPath: null };
        const changes: Partial<EditorState> = {
          result: answer,
          resultRun: run,
          resultFromStandIn,
          // A run may have written a new output file beside the return.
          ...(this.state.outputFiles ? { outputFiles: null } : {}),
          // The host saved the return's file with the text the solver ran on.
          ...(filePath !== "" && load === this.latestTextLoad ? { savedText: input, fileStamp: stamp } : {}),
        };
        if (answer.status_code !== 0) {
          return { ...changes, error: runFailureText(answer.status_code, answer.stdout, answer.stderr) };
        }
        run.before = this.lastRuns.get(form.id) ?? null;
        this.lastRuns.set(form.id, answer);
        return { ...changes, notice: "Solver completed." };
      },
    );
  }

  /** Another part of the page runs solvers ("Compute all"): while `going` says so, "Compute tax" does not start. */
  setOtherRun = (going: () => boolean): void => {
    this.otherRun = going;
  };

  /** Shows the wait for another computation while a scratch run waits for it, with `watch` asking the host. */
  showRunWaits = (watch: (onWaiting: (waiting: boolean) => void) => () => void): void => {
    this.runWaitWatch = watch;
  };

  private async waitShown<T>(run: () => Promise<T>): Promise<T> {
    const stop = this.runWaitWatch?.((waiting) => {
      if (waiting && this.state.busyState === "running") this.update({ notice: WAITING_TEXT });
      else if (!waiting && this.state.notice === WAITING_TEXT) this.update({ notice: "" });
    });
    try {
      return await run();
    } finally {
      stop?.();
    }
  }

  /** Fills the official forms from the shown run's output; only offered after a successful run of a form with PDF data. */
  fillPdfForms = (wholeDollars: boolean): Promise<void> => {
    const { otsRoot, result, resultRun: run } = this.state;
    return this.runCommand(
      "running",
      {},
      false,
      () => this.client.fillPdfForms(otsRoot, findForm(run?.formId).pdfDataName ?? "", result?.output_path ?? "", wholeDollars),
      (answer) => (run && this.state.resultRun === run ? { resultRun: { ...run, pdfPath: answer.pdf_path } } : {}),
    );
  };

  openInViewer = (path: string): Promise<void> =>
    this.client.openInViewer(path).then(
      () => {},
      (failure) => this.update({ error: errorText(failure), notice: "" }),
    );

  /**
   * Ends the solver run or PDF fill the window waits for. Outside the command frame: the run
   * stays the outstanding command and its failure ("Solver was stopped.") is shown.
   */
  stopSolver = (): Promise<void> =>
    this.client.stopSolver().then(
      () => undefined,
      (failure) => this.update({ error: errorText(failure) }),
    );

  /** The start-up load of the initial form; runs once however often it is asked for. */
  startUp = (): Promise<void> | undefined => {
    if (this.started) return undefined;
    this.started = true;
    this.startLoad = this.openForm(this.selectedForm());
    return this.startLoad;
  };

  /** Settles once the start-up load has (at once when there was none). */
  startedUp = (): Promise<void> => this.startLoad ?? Promise.resolve();

  /**
   * After the page's process ended unexpectedly, the host offers the unsaved text it kept: restored
   * on the user's word as unsaved work over its file, as it stands on disk now.
   */
  offerKeptText = async (): Promise<void> => {
    let kept: { text: string | null; path: string | null };
    try {
      kept = await this.client.takeKeptText();
    } catch {
      return;
    }
    const { text, path } = kept;
    if (text === null) return;
    if ((await this.ask({ kind: "restoreKept" })) !== "restore") {
      this.client.keepWorkingText(null, "").catch(() => {});
      return;
    }
    const filePath = path ?? "";
    let saved: { content: string; stamp: string | null } = { content: "", stamp: null };
    if (filePath !== "" && filePath !== this.state.filePath) {
      saved = await this.client.readTextFile(filePath).then(
        ({ content, stamp }) => ({ content, stamp: stamp ?? null }),
        () => saved,
      );
    } else if (filePath !== "") {
      saved = { content: this.state.savedText, stamp: this.state.fileStamp };
    }
    this.history.clear();
    this.update({
      templateText: text,
      savedText: saved.content,
      filePath,
      savePath: filePath || this.state.savePath,
      fileStamp: saved.stamp,
      result: null,
      activeTab: "fields",
      notice: "Restored your unsaved text.",
      error: "",
    });
  };

  /** The fields of a text, which is the working text or one it had before. */
  fieldsOf = (text: string): TemplateField[] => this.fieldList.of(text);

  editField = (field: TemplateField, value: string): void => {
    const before = this.state.templateText;
    const templateText = rewriteField(before, field, value);
    this.fieldList.edited(before, templateText, field, value);
    this.history.record(before, templateText, `field ${field.id}`, this.now());
    this.update({ templateText });
  };

  /** Writes a list field's entries; the next drawing reads the whole text again. */
  editEntries = (field: TemplateField, entries: readonly EntryText[]): void => {
    const templateText = setFieldEntries(this.state.templateText, field, entries);
    this.history.record(this.state.templateText, templateText, `entries ${field.id}`, this.now());
    this.update({ templateText });
  };

  /**
   * "Use my answers": the checklist's filing status and names go into the lines of the open
   * return that take them, once the user has seen each change; one step of undo takes them back.
   */
  useAnswers = async (): Promise<void> => {
    const before = this.state.templateText;
    const changes = answerChanges(this.fieldsOf(before), this.state.answers);
    if (changes.length === 0) {
      this.update({
        error: "",
        notice: `Nothing to write: ${this.selectedForm().title} already holds these answers or has no lines for them (a name needs a first and a last name).`,
      });
      return;
    }
    if ((await this.ask({ kind: "useAnswers", lines: changes.map(changeLine) })) !== "fill") return;
    // The question is modal; a text replaced meanwhile (a load finishing) is not written over.
    if (this.state.templateText !== before) return;
    // A comment right after the key keeps a space before it, so the word written stays a word of its own.
    const spaced = (field: TemplateField) => (field.suffix.startsWith("{") ? { ...field, suffix: ` ${field.suffix}` } : field);
    const templateText = changes.reduce((text, change) => rewriteField(text, spaced(change.field), change.to), before);
    this.history.record(before, templateText, "checklist answers", this.now());
    const count = changes.length === 1 ? "1 line" : `${changes.length} lines`;
    this.update({ templateText, error: "", notice: `Wrote your answers into ${count} of the return.` });
  };

  setTemplateText = (templateText: string): void => {
    this.history.record(this.state.templateText, templateText, "raw", this.now());
    this.update({ templateText });
  };

  changeAnswer = (question: WizardQuestion, value: Answer): void => {
    // A changed answer keeps its place; a new one goes at the end.
    this.update({ answers: new Map(this.state.answers).set(question.id, value) });
  };

  setActiveStepIndex = (activeStepIndex: number): void => this.update({ activeStepIndex });
  setActiveTab = (activeTab: EditorTab): void => this.update({ activeTab });
  setOtsRoot = (otsRoot: string): void => this.update({ otsRoot });
  setLoadPath = (loadPath: string): void => this.update({ loadPath });
  setSavePath = (savePath: string): void => this.update({ savePath });
  setInputFileName = (inputFileName: string): void => this.update({ inputFileName });
  setSearchText = (searchText: string): void => this.update({ searchText });

  /**
   * The folder field was settled (Enter, leaving it, a folder chosen): checks the
   * folder, then loads the selected form's blank template from it. Leaving the
   * field unchanged does nothing; `again` checks even so (Enter).
   */
  settleFolder = async (again = false): Promise<void> => {
    const otsRoot = this.state.otsRoot;
    if (!again && otsRoot === this.settledRoot) return;
    this.settledRoot = otsRoot;
    this.titles.forget(otsRoot);
    if (isBundledRoot(otsRoot)) void this.lookForOtsFolders();
    const facts = await this.checkFolder();
    // Without templates there is nothing to load; the check says why.
    if (!facts?.has_templates) return;
    if (!(await this.confirmDiscard()) || this.state.otsRoot !== otsRoot) return;
    await this.readBlank(this.selectedForm());
  };

  /** Checks the folder in the field and shows what it holds; null when the check failed or was overtaken. */
  checkFolder = async (): Promise<OtsFolderCheck | null> => {
    const otsRoot = this.state.otsRoot;
    const ticket = ++this.folderCheckTicket;
    const current = () => ticket === this.folderCheckTicket;
    this.update({ folderCheck: { otsRoot, facts: null, failure: "" } });
    try {
      const facts = await this.client.checkOtsFolder(
        otsRoot,
        formCatalogue.map(({ templatePath, solverName }) => ({ templatePath, solverName })),
      );
      if (!current()) return null;
      this.update({ folderCheck: { otsRoot, facts, failure: "" } });
      if (facts.has_templates && facts.has_bin && facts.forms_ready < formCatalogue.length) {
        void this.findMissingForms(otsRoot, current);
      }
      return facts;
    } catch (failure) {
      if (current()) this.update({ folderCheck: { otsRoot, facts: null, failure: errorText(failure) } });
      return null;
    }
  };

  /** Names the forms a checked folder cannot compute: the check counts them, one check per form says which. */
  private findMissingForms = async (otsRoot: string, current: () => boolean): Promise<void> => {
    try {
      const checks = await Promise.all(
        formCatalogue.map(({ templatePath, solverName }) => this.client.checkOtsFolder(otsRoot, [{ templatePath, solverName }])),
      );
      const check = this.state.folderCheck;
      if (!current() || check === null || check.otsRoot !== otsRoot) return;
      const missingForms = formCatalogue.filter((_form, i) => checks[i].forms_ready === 0).map((form) => form.title);
      this.update({ folderCheck: { ...check, missingForms } });
    } catch {
      // The count stays without names; the next check of the folder tries again.
    }
  };

  /** Takes a folder (one found, or chosen in a dialog) as if typed and settled. */
  useFolder = (otsRoot: string): Promise<void> => {
    this.update({ otsRoot });
    return this.settleFolder(true);
  };

  /** Looks once per start for OpenTaxSolver folders on this machine, while the shipped copy is in use. */
  lookForOtsFolders = async (): Promise<void> => {
    if (this.searchedFolders || !isBundledRoot(this.state.otsRoot)) return;
    this.searchedFolders = true;
    try {
      const { paths } = await this.client.findOtsFolders();
      this.update({ foundFolders: paths });
    } catch {
      // Finding nothing leaves the offer out; the folder field still takes any path.
    }
  };

  /**
   * Reads the file at the load path and lists the lines of the working text
   * that would take its values (same key), for the user to pick before any changes.
   */
  bringValues = (): Promise<void> => {
    const path = this.state.loadPath;
    const target = this.state.templateText;
    return this.runCommand(
      "loading",
      {},
      false,
      () => this.client.readTextFile(path),
      (answer): Partial<EditorState> => {
        const changes = carryChanges(target, answer.content, templateModel);
        const { unplaced } = carryValues(target, answer.content, templateModel);
        if (changes.length === 0) return { notice: `Nothing to bring from ${path}: no line here would change.${unplacedText(unplaced)}` };
        return { carryQuestion: { path, source: answer.content, target, changes, unplaced } };
      },
    );
  };

  /** The user's pick of the lines to change (by line index), or null to change nothing; one step of undo. */
  answerBringValues = (picked: ReadonlySet<number> | null): void => {
    const question = this.state.carryQuestion;
    if (question === null) return;
    // The working text is the one the list was made for: the question holds the window until answered.
    if (picked === null || picked.size === 0 || this.state.templateText !== question.target) {
      this.update({ carryQuestion: null });
      return;
    }
    const outcome = carryValues(question.target, question.source, templateModel, (change) => picked.has(change.lineIndex));
    this.history.record(question.target, outcome.text, "bring values", this.now());
    const values = outcome.carried === 1 ? "value" : "values";
    this.update({
      carryQuestion: null,
      templateText: outcome.text,
      activeTab: "fields",
      error: "",
      notice: `Brought ${outcome.carried} ${values} from ${question.path}.${unplacedText(question.unplaced)}`,
    });
  };

  /** Lists the output files of a folder once; a run clears the list so it is read again. */
  listOutputFiles = async (folder: string): Promise<void> => {
    if (this.state.outputFiles?.folder === folder) return;
    this.update({ outputFiles: { folder, names: [], failure: "" } });
    const outcome = await this.client.listOutputFiles(folder).then(
      ({ names }) => ({ names, failure: "" }),
      (failure) => ({ names: [], failure: errorText(failure) }),
    );
    if (this.state.outputFiles?.folder === folder) this.update({ outputFiles: { folder, ...outcome } });
  };
}
