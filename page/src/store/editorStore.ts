// The editor's store: the open file and its saving, the working text's edits, and the way into
// the other concerns (the folder, runs and results, the PDF, values brought in), whose code
// comes on first use. EditorApp draws from getState() and calls the actions; nothing here
// knows about the view layer or the local storage.

import { findForm, formCatalogue, type FormDefinition } from "../model/catalogue";
import type { Answer } from "../model/progress";
import type { WizardQuestion } from "../model/wizard";
import { rewriteField, setFieldEntries, type EntryText, type TemplateField } from "../model/template";
import type { CommandClient } from "../platform/commands";
import { errorText, failedWith } from "../ui/errorText";
import { failureCode } from "../platform/invoke";
import { rememberFile } from "../model/formFiles";
import type { FolderFacts } from "../model/folderCheck";
import { formOfTitle, loadedFileNotice, titleOf, writtenForAnotherForm } from "../model/formDetection";
import { otherUnsavedWork, settleOtherWork } from "../ui/otherUnsavedWork";
import { returnSubject, templateFolder } from "../model/openFile";
import { isEdited, type EditorState, type EditorTab } from "./editorState";
import { StoreCore } from "./core";
import { onFirstUse } from "./firstUse";
import { loadBanner, textLoaded } from "./file";
import { folderChooserStart, formsNotInCopy, NOT_IN_COPY, resolvedRoot } from "./folder";
import { OTHER_RUN_TEXT } from "./runs";

export { isEdited, initialEditorState } from "./editorState";
export type { BusyState, CarryQuestion, EditorState, EditorTab, FolderCheckState, LinkChecksState, OutputFilesState, ResultRun } from "./editorState";
export { OTHER_RUN_TEXT } from "./runs";

// The concerns the first frame does not need.
const folderCode = onFirstUse(() => import("./folderEffects"));
const runCode = onFirstUse(() => import("./runEffects"));
const pdfCode = onFirstUse(() => import("./pdfEffects"));
const fillCode = onFirstUse(() => import("./fillEffects"));
const fileCode = onFirstUse(() => import("./fileEffects"));

/** Fetches the code of every concern that comes on first use; for the page once it is idle, and for tests. */
export const loadConcerns = (): Promise<unknown> =>
  Promise.all([fileCode.load(), folderCode.load(), runCode.load(), pdfCode.load(), fillCode.load()]);

// A read that fails this way found no file; any other failure is worth showing.
const isMissingFile = (failure: unknown): boolean => failureCode(failure) === "not_found";


export class EditorStore extends StoreCore {
  private started = false;
  private startLoad: Promise<void> | null = null;
  /** Looks whether a run waits for another computation while it goes on; none until the window sets one. */
  runWaitWatch: ((onWaiting: (waiting: boolean) => void) => () => void) | null = null;
  private otherRun: () => boolean = () => false;

  constructor(client: CommandClient, initial: EditorState, now: () => number = Date.now) {
    super(client, initial, now);
  }

  private files = <R>(otherwise: R, go: (files: import("./fileEffects").FileEffects) => R | Promise<R>) =>
    this.use(fileCode, (m) => new m.FileEffects(this), "saving", otherwise, go);
  private folder = <R>(otherwise: R, go: (folder: import("./folderEffects").FolderEffects) => R | Promise<R>) =>
    this.use(folderCode, (m) => new m.FolderEffects(this), "folder check", otherwise, go);
  private runs = <R>(otherwise: R, go: (runs: import("./runEffects").RunEffects) => R | Promise<R>) =>
    this.use(runCode, (m) => new m.RunEffects(this), "computation", otherwise, go);
  private pdf = <R>(otherwise: R, go: (pdf: import("./pdfEffects").PdfEffects) => R | Promise<R>) =>
    this.use(pdfCode, (m) => new m.PdfEffects(this), "PDF forms", otherwise, go);
  private fill = <R>(otherwise: R, go: (fill: import("./fillEffects").FillEffects) => R | Promise<R>) =>
    this.use(fillCode, (m) => new m.FillEffects(this), "filling of values", otherwise, go);

  /** "Blank template": the selected form's template, after the question about unsaved work. */
  loadTemplate = (form: FormDefinition = this.selectedForm()): Promise<void> =>
    this.unlessCancelled(() => this.readBlank(form));

  /**
   * Reads the form's blank template as the working text. `keepSavePath`: the path typed for the
   * save stays (the start's own load, a new folder's template), else it follows the blank text.
   */
  readBlank(form: FormDefinition, keepSavePath = false, also: () => Partial<EditorState> = () => ({})): Promise<void> {
    if (this.refusedAsNotInCopy(form)) return Promise.resolve();
    const otsRoot = this.getState().otsRoot;
    return this.runCommand(
      "loading",
      {},
      true,
      () => this.client.readTemplate(otsRoot, form.templatePath, form.titlePhrase),
      (answer) => {
        let held = this.templatePhrases.get(otsRoot);
        if (!held) this.templatePhrases.set(otsRoot, (held = new Map()));
        held.set(form.id, !writtenForAnotherForm(answer.content, form));
        return {
          ...also(),
          ...this.loadedText(answer.content, ""),
          ...(keepSavePath ? { savePath: this.getState().savePath } : {}),
          inputFileName: form.defaultFileName,
          notice: `Loaded ${form.title} template.`,
        };
      },
    );
  }

  /**
   * A form the checked OpenTaxSolver copy lacks is not read: its name would stand over the text
   * held. True when refused, with the reason in the banner.
   */
  private refusedAsNotInCopy(form: FormDefinition): boolean {
    if (!formsNotInCopy(this.getState()).has(form.id)) return false;
    this.update({ error: `${form.title} is ${NOT_IN_COPY}: choose another form, or an OpenTaxSolver folder that has it.`, notice: "" });
    return true;
  }

  /**
   * The form's own file when it has one that can be read, else its blank template. With `select`,
   * the form becomes the selected one together with its text, so that a read that fails leaves
   * the form and the text held as they were.
   */
  private openForm(form: FormDefinition, keepSavePath = false, select = false): Promise<void> {
    const selecting = (): Partial<EditorState> =>
      // A search belongs to the form it was typed for.
      select && form.id !== this.getState().selectedFormId ? { selectedFormId: form.id, searchText: "" } : {};
    const path = this.getState().formFiles.get(form.id) ?? "";
    if (path === "") return this.readBlank(form, keepSavePath, selecting);
    const otsRoot = this.getState().otsRoot;
    return this.runCommand(
      "loading",
      {},
      true,
      async () => {
        try {
          const { content, stamp, unfinishedSave } = await this.client.readTextFile(path);
          return { text: content, stamp: stamp ?? null, fromFile: true, failure: "", unfinished: unfinishedSave };
        } catch (failure) {
          const blank = await this.client.readTemplate(otsRoot, form.templatePath, form.titlePhrase);
          return { text: blank.content, stamp: null, fromFile: false, failure: isMissingFile(failure) ? "" : errorText(failure), unfinished: undefined };
        }
      },
      ({ text, stamp, fromFile, failure, unfinished }) => ({
        ...selecting(),
        ...this.loadedText(text, fromFile ? path : "", stamp),
        inputFileName: form.defaultFileName,
        error: failure,
        ...loadBanner(fromFile ? `Opened ${path}.` : `Loaded ${form.title} template.`, path, unfinished),
      }),
    );
  }

  /** A new working text: its undo steps start afresh. */
  loadedText(text: string, filePath: string, fileStamp: string | null = null): Partial<EditorState> {
    this.history.clear();
    return textLoaded(text, filePath, fileStamp);
  }

  selectForm = (id: string): Promise<void> => {
    const form = findForm(id);
    if (this.refusedAsNotInCopy(form)) return Promise.resolve();
    return this.unlessCancelled(() => this.openForm(form, false, true));
  };

  /** Loads the file at the load path; the selected form follows the file's title when it holds a form's phrase. */
  loadFile = (): Promise<void> => {
    // The path as clicked: saving the unsaved work first moves the load path to the saved file.
    const path = this.getState().loadPath;
    return this.unlessCancelled(() => {
      const otsRoot = this.getState().otsRoot;
      const selected = this.selectedForm();
      return this.runCommand(
        "loading",
        {},
        true,
        async () => {
          const { content, stamp, unfinishedSave } = await this.client.readTextFile(path);
          const title = titleOf(content);
          const matched = title === null ? null : formOfTitle(title);
          return { content, stamp: stamp ?? null, title, matched, unfinished: unfinishedSave };
        },
        ({ content, stamp, title, matched, unfinished }) => {
          const form = matched ?? selected;
          return {
            ...this.loadedText(content, path, stamp),
            formFiles: rememberFile(this.getState().formFiles, form.id, path),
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
  save = (): Promise<boolean> => Promise.resolve(this.files(false, (files) => files.save()));

  /** "Save as": the chooser fills the save path, then the text is saved there. */
  saveAs = (): Promise<boolean> => Promise.resolve(this.files(false, (files) => files.saveAs()));

  /** "Save as" with the chooser starting at `start`. */
  saveAsStartingAt = (start: string): Promise<boolean> => Promise.resolve(this.files(false, (files) => files.saveAsFrom(start)));

  /** Reads the open file again as it is on disk now; the edits made since it was loaded go. */
  reloadFile = (): Promise<void> => Promise.resolve(this.files(undefined, (files) => files.reloadFile()));

  /** Another part of the page saved `text` to `path`: when that is the open file as saved, its new version is the one held. */
  noteFileWritten = async (path: string, text: string): Promise<void> => this.files(undefined, (files) => files.noteFileWritten(path, text));

  /** Whether the file is still the version loaded or saved; says so in the banner at once when it is not. */
  checkFileOnDisk = async (): Promise<void> => {
    // Nothing to look at (no file, or a command under way): the code that looks is not fetched for it.
    const { filePath, fileStamp } = this.getState();
    if (filePath === "" || fileStamp === null || this.outstanding > 0) return;
    return this.files(undefined, (files) => files.checkFileOnDisk());
  };

  /**
   * After the page's process ended unexpectedly, the host offers the unsaved text it kept: restored
   * on the user's word. Asked at every start; the code that restores comes only when there is some.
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
    return this.files(undefined, (files) => files.offerKeptText(text, path));
  };

  /** Before the text goes over its own file: true when it is still the version held, or the user says so. */
  mayOverwriteOwnFile = (): Promise<boolean> => Promise.resolve(this.files(false, (files) => files.mayOverwriteOwnFile()));

  /**
   * Asks Save/Discard/Cancel while there are unsaved changes. True to go on: after a
   * successful save, a discard, or at once when nothing is unsaved.
   */
  confirmDiscard = async (): Promise<boolean> => {
    // An edited trades spreadsheet belongs to this return: it is settled first.
    if (otherUnsavedWork() !== null && !(await settleOtherWork())) return false;
    if (!isEdited(this.getState())) return true;
    const choice = await this.ask({ kind: "unsaved", subject: this.returnSubject() });
    if (choice === "discard") return true;
    return choice === "save" && this.save();
  };

  /** Runs `go` when nothing is unsaved (at once, so the page follows the click) or the user lets it. */
  private unlessCancelled(go: () => Promise<void> | void): Promise<void> {
    if (!isEdited(this.getState()) && otherUnsavedWork() === null) return Promise.resolve(go());
    return this.confirmDiscard().then((goOn) => (goOn ? go() : undefined));
  }

  /** The chooser beside the load path (and Ctrl+O): the chosen file fills the path and is loaded. */
  chooseFileToLoad = async (): Promise<void> => {
    // At the path typed (which follows the open return), else in the folder of the form's blank template.
    const root = resolvedRoot(this.getState());
    const formFolder = root === "" ? "" : templateFolder(root, this.selectedForm());
    const path = await this.choose("open", this.getState().loadPath || this.getState().filePath || formFolder || "~/");
    if (path === null) return;
    this.update({ loadPath: path });
    return this.loadFile();
  };

  /** The open return as the questions name it. */
  returnSubject = (): string => returnSubject(this.getState().filePath, this.selectedForm());

  /** The window's close button while there are unsaved changes: closes unless the user keeps the window. */
  close = async (): Promise<void> => {
    if (!(await this.confirmDiscard())) return;
    try {
      await this.client.closeWindow();
    } catch (failure) {
      this.update({ ...failedWith(failure), notice: "" });
    }
  };

  /** The start-up load of the initial form; runs once however often it is asked for. */
  startUp = (): Promise<void> | undefined => {
    if (this.started) return undefined;
    this.started = true;
    // The save path stored from the last run outlives the blank template the start shows.
    this.startLoad = this.openForm(this.selectedForm(), true);
    return this.startLoad;
  };

  /** Settles once the start-up load has (at once when there was none). */
  startedUp = (): Promise<void> => this.startLoad ?? Promise.resolve();

  // The working text's edits, each one step of undo.

  editField = (field: TemplateField, value: string): void => {
    const before = this.getState().templateText;
    const templateText = rewriteField(before, field, value);
    this.fieldList.edited(before, templateText, field, value);
    this.history.record(before, templateText, `field ${field.id}`, this.now());
    this.update({ templateText });
  };

  /** Writes a list field's entries; the next drawing reads the whole text again. */
  editEntries = (field: TemplateField, entries: readonly EntryText[]): void => {
    const text = this.getState().templateText;
    const templateText = setFieldEntries(text, field, entries);
    this.history.record(text, templateText, `entries ${field.id}`, this.now());
    this.update({ templateText });
  };

  setTemplateText = (templateText: string): void => {
    this.history.record(this.getState().templateText, templateText, "raw", this.now());
    this.update({ templateText });
  };

  /** Writes a full path into a line that names a file: one step of its own to undo. */
  writeLinkPath = async (field: TemplateField, path: string): Promise<void> => {
    // The solver reads no "~/": the home folder is written out, as the host finds it.
    const full = path.startsWith("~/")
      ? await this.client.lookForFiles(this.getState().otsRoot, [path], []).then(
          (looks) => looks.paths[0]?.path ?? path,
          () => path,
        )
      : path;
    const before = this.getState().templateText;
    const templateText = rewriteField(before, field, full);
    this.history.record(before, templateText, `link ${field.id}`, this.now());
    this.update({ templateText });
  };

  /** The chooser for a line that names a file; the chosen file's full path is written into it. */
  chooseLinkedFile = async (field: TemplateField): Promise<void> => {
    const start = this.getState().filePath || "~/";
    const path = await this.choose("open", start);
    if (path !== null) this.writeLinkPath(field, path);
  };

  canUndo = (): boolean => this.history.canUndo;
  canRedo = (): boolean => this.history.canRedo;

  undo = (): void => {
    const text = this.history.undo(this.getState().templateText);
    if (text !== null) this.update({ templateText: text });
  };

  redo = (): void => {
    const text = this.history.redo(this.getState().templateText);
    if (text !== null) this.update({ templateText: text });
  };

  changeAnswer = (question: WizardQuestion, value: Answer): void => {
    // A changed answer keeps its place; a new one goes at the end.
    this.update({ answers: new Map(this.getState().answers).set(question.id, value) });
  };

  setActiveStepIndex = (activeStepIndex: number): void => this.update({ activeStepIndex });
  setActiveTab = (activeTab: EditorTab): void => this.update({ activeTab });
  setOtsRoot = (otsRoot: string): void => this.update({ otsRoot });
  setLoadPath = (loadPath: string): void => this.update({ loadPath });
  setSavePath = (savePath: string): void => this.update({ savePath });
  setInputFileName = (inputFileName: string): void => this.update({ inputFileName });
  setSearchText = (searchText: string): void => this.update({ searchText });

  // The folder.

  /**
   * The folder field was settled (Enter, leaving it, a folder chosen): checks the
   * folder; an open file or unsaved text stays open, else the selected form's blank
   * template is loaded from it. Leaving the field unchanged does nothing; `again`
   * checks even so (Enter).
   */
  settleFolder = async (again = false): Promise<void> => {
    const otsRoot = this.getState().otsRoot;
    if (!again && otsRoot === this.settledRoot) return;
    this.settledRoot = otsRoot;
    await this.folder(undefined, (folder) => folder.settle(otsRoot));
  };

  /** Checks the folder in the field and shows what it holds; null when the check failed or was overtaken. */
  checkFolder = async (): Promise<FolderFacts | null> => this.folder(null, (folder) => folder.check());

  /** Takes a folder (one found, or chosen in a dialog) as if typed and settled. */
  useFolder = (otsRoot: string): Promise<void> => {
    this.update({ otsRoot });
    return this.settleFolder(true);
  };

  /** Looks once per start for OpenTaxSolver folders on this machine, while the shipped copy is in use. */
  lookForOtsFolders = async (): Promise<void> => this.folder(undefined, (folder) => folder.lookForOtsFolders());

  chooseOtsFolder = async (): Promise<void> => {
    const path = await this.choose("folder", folderChooserStart(this.getState().otsRoot), "OpenTaxSolver folder");
    if (path !== null) await this.useFolder(path);
  };

  // Runs and results.

  /** Another part of the page runs solvers ("Compute all"): while `going` says so, "Compute tax" does not start. */
  setOtherRun = (going: () => boolean): void => {
    this.otherRun = going;
  };

  /** Shows the wait for another computation while a scratch run waits for it, with `watch` asking the host. */
  showRunWaits = (watch: (onWaiting: (waiting: boolean) => void) => () => void): void => {
    this.runWaitWatch = watch;
  };

  /**
   * Runs the selected form's solver: on the working text's own file in its
   * folder when it has one (the host saves it first), else in the scratch
   * folder. Asks first when the text's title does not hold the form's template
   * title. The page is busy from the click, also while the run's code is fetched.
   */
  computeTax = (): Promise<void> => {
    if (this.otherRun()) {
      this.update({ notice: OTHER_RUN_TEXT });
      return Promise.resolve();
    }
    // The solver reads a trades spreadsheet from its file: the grid's unsaved changes are settled first.
    if (otherUnsavedWork() !== null) return settleOtherWork().then((goOn) => (goOn ? this.computeTax() : undefined));
    return this.holdingBusy(async () => this.runs(undefined, (runs) => runs.computeSteps()));
  };

  /**
   * Ends the solver run or PDF fill the window waits for. Outside the command frame: the run
   * stays the outstanding command and its failure ("Solver was stopped.") is shown.
   */
  stopSolver = (): Promise<void> =>
    this.client.stopSolver().then(
      () => undefined,
      (failure) => this.update(failedWith(failure)),
    );

  /** Looks for the files the working text names and keeps what was found for the fields view. */
  checkLinks = async (): Promise<void> => this.runs(undefined, (runs) => runs.checkLinks());

  /** Lists the output files of a folder once; a run clears the list so it is read again. */
  listOutputFiles = async (folder: string): Promise<void> => this.runs(undefined, (runs) => runs.listOutputFiles(folder));

  // The PDF.

  /** Fills the official forms from the shown run's output; only offered after a successful run of a form with PDF data. */
  fillPdfForms = async (wholeDollars: boolean): Promise<void> => this.pdf(undefined, (pdf) => pdf.fill(wholeDollars));

  openInViewer = async (path: string): Promise<void> => this.pdf(undefined, (pdf) => pdf.openInViewer(path));

  // Values brought in from elsewhere.

  /** Lists the lines of the working text that would take the values of the file at the load path. */
  bringValues = async (): Promise<void> => this.fill(undefined, (fill) => fill.bringValues());

  /** The user's pick of the lines to change (by line index), or null to change nothing; one step of undo. */
  answerBringValues = (picked: ReadonlySet<number> | null): void => {
    void this.fill(undefined, (fill) => fill.answerBringValues(picked));
  };

  /** "Use my answers": the checklist's answers go into the return's lines once the user has seen each change. */
  useAnswers = async (): Promise<void> => this.fill(undefined, (fill) => fill.useAnswers());
}
