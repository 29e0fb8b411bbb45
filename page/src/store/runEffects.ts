// Compute tax's steps (the stamp look, the look for the files the return names, the run, with
// their questions), the fields view's look for those files, and the folder's output files.
// Fetched on first use: the page fetches it once it is idle, so the first click finds it in.

import { isBundledRoot } from "../model/folderCheck";
import { writtenForAnotherForm } from "../model/formDetection";
import { fileLinks, linkCheckKey, lookRequest, looksFrom, missingLinks, planLinks, type FileLink, type LinkPlan } from "../model/fileLinks";
import type { RunFolder, SolverRun } from "../platform/commands";
import { errorText } from "../ui/errorText";
import { WAITING_TEXT } from "../ui/runWait";
import type { LinkChecksState } from "./editorState";
import type { EditorStore } from "./editorStore";
import { runFinished } from "./runs";
import { runSucceeded } from "../model/runOutcome";

export class RunEffects {
  /** The last successful run of each form, by form id. */
  private readonly lastRuns = new Map<string, SolverRun>();
  private linkCheckTicket = 0;

  constructor(private readonly store: EditorStore) {}

  /** Asks first when the text's title does not hold the form's template title. */
  computeSteps(): Promise<void> {
    const store = this.store;
    const state = store.getState();
    const templateTitle = store.titles.known(state.otsRoot, store.selectedForm());
    // A run on the return's own file saves it first: as a save, it asks when another program changed the file.
    const run = (): Promise<void> =>
      store.getState().filePath === "" || store.getState().fileStamp === null
        ? this.runWithLinks()
        : store.mayOverwriteOwnFile().then((goOn) => (goOn ? this.runWithLinks() : undefined));
    if (!writtenForAnotherForm(state.templateText, templateTitle)) return run();
    return store.ask({ kind: "anotherForm" }).then((choice) => (choice === "compute" ? run() : undefined));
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
  private runSolver(runIn: RunFolder): Promise<void> {
    const store = this.store;
    const form = store.selectedForm();
    const { otsRoot, filePath, fileStamp, inputFileName, templateText: input } = store.getState();
    const standIn = isBundledRoot(otsRoot);
    const load = store.latestTextLoad;
    return store.runCommand(
      "running",
      { activeTab: "results" },
      false,
      async () => {
        if (filePath === "") return { ...(await this.waitShown(() => store.client.runSolver(otsRoot, form.solverName, inputFileName, input))), stamp: null };
        const answer = await store.client.runSolverOnFile(otsRoot, form.solverName, filePath, input, runIn);
        if (fileStamp === null) return { ...answer, stamp: null };
        // The host saved the file: its new version is the one the page now holds.
        const stamp = await store.client.fileStamp(filePath).then(
          (r) => r.stamp,
          () => null,
        );
        return { ...answer, stamp };
      },
      ({ stamp, ...answer }) => {
        const ran = { formId: form.id, input, filePath, stamp, sameText: load === store.latestTextLoad, standIn };
        const changes = runFinished(store.getState(), ran, answer, this.lastRuns.get(form.id) ?? null);
        if (runSucceeded(answer)) this.lastRuns.set(form.id, answer);
        return changes;
      },
    );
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
