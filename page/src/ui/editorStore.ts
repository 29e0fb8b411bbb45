// The editor's state and every action on it, apart from the drawing so the rules
// can be checked without a window. EditorApp draws from getState() and calls the
// actions; nothing here knows about the view layer or the local storage.

import { findForm, type FormDefinition } from "../model/catalogue";
import type { Preferences } from "../model/settings";
import type { Answer, WizardAnswers } from "../model/progress";
import type { WizardQuestion } from "../model/wizard";
import { rewriteField, type TemplateField } from "../model/template";
import { FieldList } from "./fieldList";
import type { CommandClient, SolverRunResponse } from "../platform/commands";
import { errorText } from "./errorText";
import { runFailureText } from "../model/results";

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
  /** How `result` came about; set together with it. */
  resultRun: ResultRun | null;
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

/** In place of a folder, asks the host for the OpenTaxSolver copy shipped with the program. */
export const BUNDLED_MARKER = "__bundled__";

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
    resultRun: null,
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
  /** The last successful run of each form, by form id. */
  private readonly lastRuns = new Map<string, SolverRunResponse>();

  constructor(
    private readonly client: CommandClient,
    initial: EditorState,
  ) {
    this.state = initial;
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

  loadTemplate = (form: FormDefinition = this.selectedForm()): Promise<void> =>
    this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTemplate(this.state.otsRoot, form.templatePath),
      (answer) => ({
        templateText: answer.content,
        inputFileName: form.defaultFileName,
        result: null,
        notice: `Loaded ${form.title} template.`,
      }),
    );

  selectForm = (id: string): Promise<void> => {
    const form = findForm(id);
    this.update({ selectedFormId: form.id });
    return this.loadTemplate(form);
  };

  loadFile = (): Promise<void> => {
    const path = this.state.loadPath;
    return this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTextFile(path),
      (answer) => ({
        templateText: answer.content,
        savePath: path,
        result: null,
        activeTab: "fields",
        notice: `Loaded ${path}.`,
      }),
    );
  };

  saveFile = (): Promise<void> =>
    this.runCommand(
      "saving",
      {},
      false,
      () => this.client.writeTextFile(this.state.savePath, this.state.templateText),
      (answer) => ({ notice: `Saved ${answer.path}.` }),
    );

  computeTax = (): Promise<void> => {
    const form = this.selectedForm();
    const input = this.state.templateText;
    return this.runCommand(
      "running",
      { activeTab: "results" },
      false,
      () => this.client.runSolver(this.state.otsRoot, form.solverName, this.state.inputFileName, input),
      (answer) => {
        const run: ResultRun = { formId: form.id, input, before: null, pdfPath: null };
        if (answer.status_code !== 0) {
          return { result: answer, resultRun: run, error: runFailureText(answer.status_code, answer.stdout, answer.stderr) };
        }
        run.before = this.lastRuns.get(form.id) ?? null;
        this.lastRuns.set(form.id, answer);
        return { result: answer, resultRun: run, notice: "Solver completed." };
      },
    );
  };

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
}
