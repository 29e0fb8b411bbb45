// The editor's state and every action on it, apart from the drawing so the rules
// can be checked without a window. EditorApp draws from getState() and calls the
// actions; nothing here knows about the view layer or the local storage.

import { findForm, formCatalogue, type FormDefinition } from "../model/catalogue";
import type { Preferences } from "../model/settings";
import type { Answer, WizardAnswers } from "../model/progress";
import type { WizardQuestion } from "../model/wizard";
import { rewriteField, type TemplateField } from "../model/template";
import { FieldList } from "./fieldList";
import type { CommandClient, OtsFolderCheck, SolverRunResponse } from "../platform/commands";
import { errorText } from "./errorText";
import { BUNDLED_MARKER, isBundledRoot } from "../model/folderCheck";
import { ANOTHER_FORM_QUESTION, loadedFileNotice, titleOf, writtenForAnotherForm } from "../model/formDetection";
import { carryValues, lineModel } from "../model/carryValues";
import { TemplateTitles } from "./templateTitles";

export type EditorTab = "wizard" | "fields" | "raw" | "results";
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
  /** Path of the file the working text was loaded from or last saved to; "" when none. */
  filePath: string;
  /** The last check of a folder the user settled on; shown while the field still holds it. */
  folderCheck: FolderCheckState | null;
  /** OpenTaxSolver folders found on this machine, offered while the shipped copy is in use. */
  foundFolders: string[];
  /** The question the page waits on, if any. */
  question: Question | null;
  /** Whether `result` comes from the shipped stand-in, which computes no tax. */
  resultFromStandIn: boolean;
  /** The "_out.txt" files of the return's folder, for the lines that name another form's output. */
  outputFiles: OutputFilesState | null;
}

export interface FolderCheckState {
  otsRoot: string;
  /** null while the check runs or when it failed. */
  facts: OtsFolderCheck | null;
  failure: string;
}

export interface Question {
  text: string;
  confirm: string;
}

export interface OutputFilesState {
  folder: string;
  names: string[];
  failure: string;
}

/** In place of a folder, asks the host for the OpenTaxSolver copy shipped with the program. */
export { BUNDLED_MARKER };

// An early development build stored this folder of one developer's machine; it
// means nothing elsewhere, so it reads as the shipped copy.
const LEGACY_OTS_ROOT = "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM";

export function initialEditorState(stored: Preferences, answers: WizardAnswers): EditorState {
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
    folderCheck: null,
    foundFolders: [],
    question: null,
    resultFromStandIn: false,
    outputFiles: null,
  };
}

type Listener = () => void;

export class EditorStore {
  private state: EditorState;
  private readonly listeners = new Set<Listener>();
  /** Commands sent and not yet answered; the page is idle only when none is left. */
  private outstanding = 0;
  /**
   * Number of the latest command that replaces the working text (a template or
   * file load). The answer of an earlier one is dropped, so the selected form,
   * the text and the solver input name always come from the same load.
   */
  private latestTextLoad = 0;
  private started = false;
  private readonly fieldList = new FieldList();
  private readonly titles: TemplateTitles;
  /** The folder text last checked and used; leaving the field with it unchanged does nothing. */
  private settledRoot: string;
  private folderCheckTicket = 0;
  private searchedFolders = false;
  private answerQuestion_: ((yes: boolean) => void) | null = null;

  constructor(
    private readonly client: CommandClient,
    initial: EditorState,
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

  loadTemplate = (form: FormDefinition = this.selectedForm()): Promise<void> => {
    const otsRoot = this.state.otsRoot;
    return this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTemplate(otsRoot, form.templatePath),
      (answer) => {
        this.titles.remember(otsRoot, form, answer.content);
        return {
          templateText: answer.content,
          inputFileName: form.defaultFileName,
          result: null,
          filePath: "",
          notice: `Loaded ${form.title} template.`,
        };
      },
    );
  };

  selectForm = (id: string): Promise<void> => {
    const form = findForm(id);
    this.update({ selectedFormId: form.id });
    return this.loadTemplate(form);
  };

  /** Loads the file at the load path; the selected form follows the file's title when a template of the folder has it. */
  loadFile = (): Promise<void> => {
    const path = this.state.loadPath;
    const otsRoot = this.state.otsRoot;
    const selected = this.selectedForm();
    return this.runCommand(
      "loading",
      {},
      true,
      async () => {
        const { content } = await this.client.readTextFile(path);
        const title = titleOf(content);
        const matched = title === null ? null : await this.titles.formWithTitle(otsRoot, title, selected, formCatalogue);
        return { content, title, matched };
      },
      ({ content, title, matched }) => ({
        templateText: content,
        savePath: path,
        filePath: path,
        result: null,
        activeTab: "fields",
        ...(matched && matched !== selected ? { selectedFormId: matched.id, inputFileName: matched.defaultFileName } : {}),
        notice: loadedFileNotice(path, title, matched, selected),
      }),
    );
  };

  saveFile = (): Promise<void> =>
    this.runCommand(
      "saving",
      {},
      false,
      () => this.client.writeTextFile(this.state.savePath, this.state.templateText),
      (answer) => ({ notice: `Saved ${answer.path}.`, filePath: answer.path }),
    );

  /**
   * Runs the selected form's solver: on the working text's own file in its
   * folder when it has one (the host saves it first), else in the scratch
   * folder. Asks first when the text's title is not the form's template title.
   */
  computeTax = (): Promise<void> => {
    const form = this.selectedForm();
    const templateTitle = this.titles.known(this.state.otsRoot, form);
    if (!writtenForAnotherForm(this.state.templateText, templateTitle)) return this.runSolver();
    return this.ask(ANOTHER_FORM_QUESTION, "Compute anyway").then((yes) => (yes ? this.runSolver() : undefined));
  };

  private runSolver = (): Promise<void> => {
    const { otsRoot, filePath, inputFileName, templateText } = this.state;
    const solverName = this.selectedForm().solverName;
    const resultFromStandIn = isBundledRoot(otsRoot);
    return this.runCommand(
      "running",
      { activeTab: "results" },
      false,
      () =>
        filePath !== ""
          ? this.client.runSolverOnFile(otsRoot, solverName, filePath, templateText)
          : this.client.runSolver(otsRoot, solverName, inputFileName, templateText),
      (answer) => ({
        result: answer,
        resultFromStandIn,
        // A run may have written a new output file beside the return.
        ...(this.state.outputFiles ? { outputFiles: null } : {}),
        ...(answer.status_code === 0
          ? { notice: "Solver completed." }
          : { error: `Solver exited with status ${answer.status_code ?? "unknown"}.` }),
      }),
    );
  };

  /** The start-up load of the initial form; runs once however often it is asked for. */
  startUp = (): Promise<void> | undefined => {
    if (this.started) return undefined;
    this.started = true;
    return this.loadTemplate();
  };

  /** The fields of a text, which is the working text or one it had before. */
  fieldsOf = (text: string): TemplateField[] => this.fieldList.of(text);

  editField = (field: TemplateField, value: string): void => {
    const before = this.state.templateText;
    const templateText = rewriteField(before, field, value);
    this.fieldList.edited(before, templateText, field, value);
    this.update({ templateText });
  };

  setTemplateText = (templateText: string): void => this.update({ templateText });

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
    await this.loadTemplate();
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
      return facts;
    } catch (failure) {
      if (current()) this.update({ folderCheck: { otsRoot, facts: null, failure: errorText(failure) } });
      return null;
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

  /** Shows a question and resolves with the answer: true for the confirming button. */
  private ask(text: string, confirm: string): Promise<boolean> {
    this.answerQuestion_?.(false);
    return new Promise((resolve) => {
      this.answerQuestion_ = resolve;
      this.update({ question: { text, confirm } });
    });
  }

  answerQuestion = (yes: boolean): void => {
    const resolve = this.answerQuestion_;
    this.answerQuestion_ = null;
    this.update({ question: null });
    resolve?.(yes);
  };

  // MERGE: stands in for the unsaved-changes question (Save/Discard/Cancel) of
  // the branch that tracks unsaved changes; replace it with that one.
  private confirmDiscard(): Promise<boolean> {
    return Promise.resolve(true);
  }

  /**
   * Reads the file at the load path and copies into the working text every
   * value and list entry whose key the working text also has.
   */
  bringValues = (): Promise<void> => {
    const path = this.state.loadPath;
    return this.runCommand(
      "loading",
      {},
      false,
      () => this.client.readTextFile(path),
      (answer) => {
        const outcome = carryValues(this.state.templateText, answer.content, lineModel);
        const values = outcome.carried === 1 ? "value" : "values";
        const unplaced = outcome.unplaced.length > 0 ? ` No place here for: ${outcome.unplaced.join(", ")}.` : "";
        return {
          templateText: outcome.text,
          activeTab: "fields",
          notice: `Brought ${outcome.carried} ${values} from ${path}.${unplaced}`,
        };
      },
    );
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
