// Compute tax's steps (the stamp look, the look for the files the return names, the run, with
// their questions), the fields view's look for those files, and the folder's output files.
// Fetched on first use: the page fetches it once it is idle, so the first click finds it in.

import { isBundledRoot } from "../model/folderCheck";
import { formOfTitle, titleOf, writtenForAnotherForm } from "../model/formDetection";
import { baseName, isOtsTemplateFile } from "../model/openFile";
import { failureCode } from "../platform/invoke";
import { fileLinks, linkCheckKey, lookRequest, looksFrom, missingLinks, planLinks, type FileLink, type LinkPlan } from "../model/fileLinks";
import type { RunFolder, SolverRun } from "../platform/commands";
import { errorText } from "../ui/errorText";
import { WAITING_TEXT } from "../ui/runWait";
import type { LinkChecksState } from "./editorState";
import type { EditorStore } from "./editorStore";
import { resolvedRoot } from "./folder";
import { runFinished } from "./runs";
import { runSucceeded } from "../model/runOutcome";

export class RunEffects {
  /** The last successful run of each form, by form id. */
  private readonly lastRuns = new Map<string, SolverRun>();
  private linkCheckTicket = 0;

  constructor(private readonly store: EditorStore) {}

  /**
   * Asks first when the text's title does not hold the phrase the form's solver looks for (the
   * solver would take it for another program's file), and when the file is one of
   * OpenTaxSolver's own templates or examples.
   */
  async computeSteps(): Promise<void> {
    const store = this.store;
    const state = store.getState();
    const form = store.selectedForm();
    if (writtenForAnotherForm(state.templateText, form)) {
      const title = titleOf(state.templateText);
      const named = title === null ? null : (formOfTitle(title)?.title ?? null);
      // A title of no form is sure to be refused only where the folder's own template holds the phrase.
      const sure = named !== null || store.templatePhrases.get(state.otsRoot)?.get(form.id) === true;
      if (sure && (await store.ask({ kind: "anotherForm", named, running: form.title })) !== "compute") return;
    }
    // A run writes the text over its file and leaves the output beside it: not over OpenTaxSolver's own files unasked.
    const path = store.getState().filePath;
    if (path !== "" && (isOtsTemplateFile(path, resolvedRoot(store.getState())) || isOtsTemplateFile(path, store.getState().otsRoot))) {
      const choice = await store.ask({ kind: "otsFileRun", subject: baseName(path) });
      if (choice === "saveAs") {
        if (!(await store.saveAsStartingAt(`~/${baseName(path)}`))) return;
      } else if (choice !== "compute") return;
    }
    // A run on the return's own file saves it first: as a save, it asks when another program changed the file.
    if (store.getState().filePath !== "" && store.getState().fileStamp !== null && !(await store.mayOverwriteOwnFile())) return;
    return this.runWithLinks();
  }

  /**
   * Looks for the files the return names first: the run starts in the folder where
   * they resolve, and never with a named file missing unless the user says so.
   */
  private async runWithLinks(): Promise<void> {
    const store = this.store;
    const links = this.namedFiles();
    if (links.length === 0) return this.runSolver("returnFolder");
    const looked: { plan?: LinkPlan } = {};
    await store.runCommand(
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
    if (missing.length > 0 && (await store.ask({ kind: "missingLinks", missing })) !== "compute") return;
    return this.runSolver(plan.runFolder);
  }

  /**
   * Runs the selected form's solver: on the working text's own file in its folder when it has
   * one (the host saves it first), else in the scratch folder.
   */
  private async runSolver(runIn: RunFolder): Promise<void> {
    const store = this.store;
    const form = store.selectedForm();
    const { otsRoot, filePath, fileStamp, inputFileName, templateText: input } = store.getState();
    const standIn = isBundledRoot(otsRoot);
    const load = store.latestTextLoad;
    let reload = false;
    await store.runCommand(
      "running",
      { activeTab: "results" },
      false,
      async () => {
        if (filePath === "") return { ...(await this.waitShown(() => store.client.runSolver(otsRoot, form.solverName, inputFileName, input))), stamp: null };
        // Only over the version the page holds: the host refuses when another program changed it since.
        let answer: SolverRun;
        try {
          answer = await store.client.runSolverOnFile(otsRoot, form.solverName, filePath, input, runIn, fileStamp);
        } catch (failure) {
          if (failureCode(failure) !== "changed") throw failure;
          const choice = await store.ask({ kind: "changedOnDisk", name: baseName(filePath) });
          reload = choice === "reload";
          if (choice !== "overwrite") return null;
          answer = await store.client.runSolverOnFile(otsRoot, form.solverName, filePath, input, runIn, null);
        }
        if (fileStamp === null) return { ...answer, stamp: null };
        // The host saved the file: its new version is the one the page now holds.
        if (answer.stamp !== undefined) return answer;
        const stamp = await store.client.fileStamp(filePath).then(
          (r) => r.stamp,
          () => null,
        );
        return { ...answer, stamp };
      },
      (done) => {
        if (done === null) return {};
        const { stamp, ...answer } = done;
        const ran = { formId: form.id, input, filePath, stamp: stamp ?? null, sameText: load === store.latestTextLoad, standIn };
        const changes = runFinished(store.getState(), ran, answer, this.lastRuns.get(form.id) ?? null);
        if (runSucceeded(answer)) this.lastRuns.set(form.id, answer);
        return changes;
      },
    );
    if (reload) await store.reloadFile();
  }

  private async waitShown<T>(run: () => Promise<T>): Promise<T> {
    const store = this.store;
    const stop = store.runWaitWatch?.((waiting) => {
      if (waiting && store.getState().busyState === "running") store.update({ notice: WAITING_TEXT });
      else if (!waiting && store.getState().notice === WAITING_TEXT) store.update({ notice: "" });
    });
    try {
      return await run();
    } finally {
      stop?.();
    }
  }

  private namedFiles(): FileLink[] {
    return fileLinks(this.store.fieldsOf(this.store.getState().templateText)).filter((link) => link.name !== "");
  }

  private async lookForLinks(links: readonly FileLink[]): Promise<LinkPlan> {
    const { otsRoot, filePath } = this.store.getState();
    const { candidates, request } = lookRequest(links, filePath);
    const answer = await this.store.client.lookForFiles(otsRoot, request.paths, request.inOtsFolder);
    return planLinks(links, looksFrom(candidates, answer), filePath !== "");
  }

  /** Looks for the files the working text names and keeps what was found for the fields view. */
  async checkLinks(): Promise<void> {
    const store = this.store;
    const { otsRoot, filePath } = store.getState();
    const links = this.namedFiles();
    const key = linkCheckKey(otsRoot, filePath, links);
    const ticket = ++this.linkCheckTicket;
    if (links.length === 0) {
      if (store.getState().linkChecks !== null) store.update({ linkChecks: null });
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
    if (ticket === this.linkCheckTicket) store.update({ linkChecks: changes });
  }

  /** Lists the output files of a folder once; a run clears the list so it is read again. */
  async listOutputFiles(folder: string): Promise<void> {
    const store = this.store;
    if (store.getState().outputFiles?.folder === folder) return;
    store.update({ outputFiles: { folder, names: [], failure: "" } });
    const outcome = await store.client.listOutputFiles(folder).then(
      ({ names }) => ({ names, failure: "" }),
      (failure) => ({ names: [], failure: errorText(failure) }),
    );
    if (store.getState().outputFiles?.folder === folder) store.update({ outputFiles: { folder, ...outcome } });
  }
}
