// The open file's saving and its version on disk: saves with their questions (an OpenTaxSolver
// template, another form's file, a file changed by another program), reading the file again,
// and the unsaved text the host kept from a page that ended. Fetched the first time any is
// asked for; the page fetches it once it is idle.

import type { FormDefinition } from "../model/catalogue";
import { holdsAnotherForm, titleOf } from "../model/formDetection";
import { baseName, isOtsTemplateFile } from "../model/openFile";
import { errorText } from "../ui/errorText";
import { changedOnDiskText } from "../ui/questions";
import type { EditorState } from "./editorState";
import type { EditorStore } from "./editorStore";
import { keptTextRestored, loadBanner, textSaved } from "./file";
import { resolvedRoot } from "./folder";

// A save the host refused because the file is no longer the version the page holds.
const isChangedOnDisk = (failure: unknown): boolean =>
  errorText(failure).endsWith(" was changed by another program since you opened it.");

export class FileEffects {
  /** The stamp whose file was last said to have changed on disk: said once, not on every look. */
  private toldChangedStamp: string | null = null;

  constructor(private readonly store: EditorStore) {}

  /** Saves to the save path, or asks for one when there is none; true when the text was written. */
  save = (): Promise<boolean> => (this.store.getState().savePath === "" ? this.saveAs() : this.saveChecked(this.store.getState().savePath));

  /** "Save as": the chooser fills the save path, then the text is saved there. */
  saveAs = (): Promise<boolean> =>
    this.saveAsFrom(this.store.getState().savePath || this.store.getState().filePath || `~/${this.store.selectedForm().defaultFileName}`);

  /** "Save as" with the chooser starting at `start`. */
  async saveAsFrom(start: string): Promise<boolean> {
    const path = await this.store.choose("save", start);
    if (path === null) return false;
    this.store.update({ savePath: path });
    return this.saveChecked(path);
  }

  /**
   * OpenTaxSolver's own templates and examples are the user's blank starting points: a save
   * over one asks first and offers a file of the user's own, in the home folder.
   */
  private async saveChecked(path: string): Promise<boolean> {
    const root = resolvedRoot(this.store.getState());
    if (!isOtsTemplateFile(path, root) && !isOtsTemplateFile(path, this.store.getState().otsRoot)) return this.saveTo(path);
    const choice = await this.store.ask({ kind: "otsFile", subject: baseName(path) });
    if (choice === "saveAs") return this.saveAsFrom(`~/${baseName(path)}`);
    return choice === "replace" ? this.saveTo(path) : false;
  }

  private saveTo(path: string): Promise<boolean> {
    const state = this.store.getState();
    // The text as it stands now is what is written, whatever happens meanwhile.
    const content = state.templateText;
    const formId = state.selectedFormId;
    const form = this.store.selectedForm();
    const otsRoot = state.otsRoot;
    const load = this.store.latestTextLoad;
    // Saving over the file the text came from: only over the version it came from, unless the user says so.
    const expected = path === state.filePath ? state.fileStamp : null;
    let written = false;
    let reload = false;
    return this.store.runCommand(
      "saving",
      {},
      false,
      async () => {
        if (!(await this.mayWriteOver(path, content, form))) return null;
        try {
          return await this.store.client.writeTextFile(path, content, expected);
        } catch (failure) {
          if (!isChangedOnDisk(failure)) throw failure;
          const choice = await this.store.ask({ kind: "changedOnDisk", name: baseName(path) });
          if (choice === "overwrite") return this.store.client.writeTextFile(path, content, null);
          reload = choice === "reload";
          return null;
        }
      },
      (answer): Partial<EditorState> => {
        if (answer === null) return {};
        written = true;
        // A text loaded while this save ran is not what was saved.
        const saved = { formId, path, content, shownPath: answer.path, stamp: answer.stamp ?? null };
        return textSaved(this.store.getState(), saved, load === this.store.latestTextLoad);
      },
    ).then(() => (reload ? this.reloadFile().then(() => false) : written));
  }

  /** Reads the working text's file again as it is on disk now; the edits made since it was loaded go. */
  reloadFile(): Promise<void> {
    const path = this.store.getState().filePath;
    return this.store.runCommand(
      "loading",
      {},
      true,
      () => this.store.client.readTextFile(path),
      ({ content, stamp, unfinishedSave }) => ({
        ...this.store.loadedText(content, path, stamp ?? null),
        ...loadBanner(`Reloaded ${path}.`, path, unfinishedSave),
      }),
    );
  }

  /**
   * Before the text goes over its own file (a save, or a run that saves first): true when the file
   * is still the version loaded or saved, or the user chose to overwrite it. "Reload" reads it again.
   */
  async mayOverwriteOwnFile(): Promise<boolean> {
    const { filePath, fileStamp } = this.store.getState();
    if (filePath === "" || fileStamp === null) return true;
    const now = await this.store.client.fileStamp(filePath).then(
      ({ stamp }) => stamp,
      () => fileStamp,
    );
    if (now === fileStamp) return true;
    const choice = await this.store.ask({ kind: "changedOnDisk", name: baseName(filePath) });
    if (choice === "reload") await this.reloadFile();
    return choice === "overwrite";
  }

  /** Another part of the page saved `text` to `path`: when that is the open file as saved, its new version is the one held. */
  noteFileWritten = async (path: string, text: string): Promise<void> => {
    if (path !== this.store.getState().filePath || text !== this.store.getState().savedText) return;
    let stamp: string | null;
    try {
      stamp = (await this.store.client.fileStamp(path)).stamp;
    } catch {
      return;
    }
    if (path === this.store.getState().filePath && text === this.store.getState().savedText) this.store.update({ fileStamp: stamp });
  };

  /** Whether the file is still the version loaded or saved; says so in the banner at once when it is not. */
  checkFileOnDisk = async (): Promise<void> => {
    const { filePath, fileStamp } = this.store.getState();
    if (filePath === "" || fileStamp === null || this.store.outstanding > 0 || fileStamp === this.toldChangedStamp) return;
    let now: string | null;
    try {
      now = (await this.store.client.fileStamp(filePath)).stamp;
    } catch {
      return;
    }
    // A load or save meanwhile changed what the page holds: this answer is about a version gone.
    if (this.store.outstanding > 0 || this.store.getState().filePath !== filePath || this.store.getState().fileStamp !== fileStamp) return;
    // Two looks at once (the host's word and the focus) say it once.
    if (now === fileStamp || fileStamp === this.toldChangedStamp) return;
    this.toldChangedStamp = fileStamp;
    this.store.update({ error: `${changedOnDiskText(baseName(filePath))}.`, notice: "" });
  };

  /**
   * False when the file at `path` holds another form and the user keeps it. A
   * file that cannot be read is no obstacle.
   */
  private async mayWriteOver(path: string, content: string, form: FormDefinition): Promise<boolean> {
    let existing: string;
    try {
      existing = (await this.store.client.readTextFile(path)).content;
    } catch {
      return true;
    }
    // A file whose title is the working text's own holds this same return, whatever form it fits.
    if (titleOf(existing) === titleOf(content)) return true;
    return !holdsAnotherForm(existing, form) || (await this.store.ask({ kind: "otherForm", subject: baseName(path) })) === "replace";
  }

  /** The kept text, restored as unsaved work over its file as it stands on disk now, once the user says so. */
  offerKeptText = async (text: string, path: string | null): Promise<void> => {
    if ((await this.store.ask({ kind: "restoreKept" })) !== "restore") {
      this.store.client.keepWorkingText(null, "").catch(() => {});
      return;
    }
    const filePath = path ?? "";
    let saved: { content: string; stamp: string | null } = { content: "", stamp: null };
    if (filePath !== "" && filePath !== this.store.getState().filePath) {
      saved = await this.store.client.readTextFile(filePath).then(
        ({ content, stamp }) => ({ content, stamp: stamp ?? null }),
        () => saved,
      );
    } else if (filePath !== "") {
      saved = { content: this.store.getState().savedText, stamp: this.store.getState().fileStamp };
    }
    this.store.history.clear();
    this.store.update(keptTextRestored(this.store.getState(), text, filePath, saved));
  };
}
