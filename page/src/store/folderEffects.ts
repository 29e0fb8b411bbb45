// The folder's commands: its check, the names of the forms it lacks, the look for
// OpenTaxSolver folders on this machine. Fetched on first use, after the first frame.

import { formCatalogue } from "../model/catalogue";
import { isBundledRoot, type FolderFacts } from "../model/folderCheck";
import { errorText } from "../ui/errorText";
import { failureCode } from "../platform/invoke";
import { isEdited } from "./editorState";
import type { EditorStore } from "./editorStore";
import { folderChecked, lacksForms, missingFormsFound } from "./folder";

export class FolderEffects {
  private checkTicket = 0;
  private searchedFolders = false;

  constructor(private readonly store: EditorStore) {}

  /**
   * The folder was settled: checked, then, while no file is open and nothing is edited, the
   * selected form's blank template is read from it. An open return stays open (the next
   * computation uses the new folder's solvers); nothing is computed by itself.
   */
  async settle(otsRoot: string): Promise<void> {
    const store = this.store;
    // Its files may have changed: its templates are read again.
    store.templatePhrases.delete(otsRoot);
    if (isBundledRoot(otsRoot)) void this.lookForOtsFolders();
    const facts = await this.check();
    // Without templates there is nothing to load; the check says why.
    if (!facts?.hasTemplates || store.getState().otsRoot !== otsRoot) return;
    const state = store.getState();
    if (state.filePath !== "" || isEdited(state)) {
      const open = state.filePath !== "" ? state.filePath : "Your unsaved text";
      store.update({ notice: `${open} stays open; the next computation uses this folder's solvers.`, error: "", errorCode: "" });
      return;
    }
    await store.readBlank(store.selectedForm(), true);
  }

  /** Checks the folder in the field and shows what it holds; null when the check failed or was overtaken. */
  async check(): Promise<FolderFacts | null> {
    const store = this.store;
    const otsRoot = store.getState().otsRoot;
    const ticket = ++this.checkTicket;
    const current = () => ticket === this.checkTicket;
    store.update(folderChecked(otsRoot, null));
    try {
      const facts = await store.client.checkOtsFolder(
        otsRoot,
        formCatalogue.map(({ templatePath, solverName, titlePhrase }) => ({ templatePath, solverName, titlePhrase })),
      );
      if (!current()) return null;
      store.update(folderChecked(otsRoot, facts));
      if (lacksForms(facts, formCatalogue.length)) {
        // The answer names the forms it found; without those flags one look per form says which.
        const found = facts.ready && missingFormsFound(store.getState().folderCheck, otsRoot, formCatalogue, facts.ready.map(Number));
        if (found) store.update(found);
        else void this.findMissingForms(otsRoot, current);
      }
      return facts;
    } catch (failure) {
      if (current()) store.update(folderChecked(otsRoot, null, errorText(failure), failureCode(failure)));
      return null;
    }
  }

  /** Names the forms a checked folder cannot compute: one check per form says which. */
  private async findMissingForms(otsRoot: string, current: () => boolean): Promise<void> {
    const store = this.store;
    try {
      const checks = await Promise.all(
        formCatalogue.map(({ templatePath, solverName, titlePhrase }) =>
          store.client.checkOtsFolder(otsRoot, [{ templatePath, solverName, titlePhrase }]),
        ),
      );
      if (!current()) return;
      const found = missingFormsFound(store.getState().folderCheck, otsRoot, formCatalogue, checks.map((check) => check.formsReady));
      if (found) store.update(found);
    } catch {
      // The count stays without names; the next check of the folder tries again.
    }
  }

  /** Looks once per start for OpenTaxSolver folders on this machine, while the shipped copy is in use. */
  async lookForOtsFolders(): Promise<void> {
    const store = this.store;
    if (this.searchedFolders || !isBundledRoot(store.getState().otsRoot)) return;
    this.searchedFolders = true;
    try {
      const { paths } = await store.client.findOtsFolders();
      store.update({ foundFolders: paths });
    } catch {
      // Finding nothing leaves the offer out; the folder field still takes any path.
    }
  }
}
