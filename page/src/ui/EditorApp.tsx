import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { heldAnswers } from "../model/answersForReturn";
import { useStoreState } from "./useStoreState";
import { formsNotInCopy } from "../store/folder";
import { findForm } from "../model/catalogue";
import { outputDescriptions } from "../model/results";
import { parseTemplate } from "../model/template";
import type { CommandClient } from "../platform/commands";
import { writeFormFiles, writePreferences, writeWizardAnswers } from "../platform/storage";
import { isEdited, loadConcerns, type EditorStore } from "../store/editorStore";
import { onFirstUse } from "../store/firstUse";
import { startEditor } from "./startEditor";
import { ConfirmDialog } from "./ConfirmDialog";
import { HistoryButtons } from "./HistoryButtons";
import { installShortcuts } from "./shortcuts";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { LineInstructionsStore } from "../store/lineInstructions";
import { useLineInstructions } from "./useLineInstructions";
import { guardUnsavedWork } from "./unsavedGuard";
import { FieldsView } from "./FieldsView";
import { goToField } from "./goToField";
import { faultyPlace, latestSavedOutput, resultsStale } from "./resultState";
import { RawView } from "./RawView";
import { Sidebar } from "./Sidebar";
import { StandInNote } from "./FolderField";
import { StatusBanner } from "./StatusBanner";
import { tabId, VIEW_PANEL_ID, WorkspaceHeader } from "./WorkspaceHeader";
import { OutputFiles } from "./OutputFilePicker";
import { FileLinkChecks } from "./FileLinkStatus";
import { fileLinks, linkCheckKey } from "../model/fileLinks";
import { Trades, TradesPanel, type OpenTrades } from "./TradesPanel";
import type { ReturnStore } from "../store/returnStore";
import type { ReturnState } from "../store/returnState";
import { statusText } from "../model/returnForms";
import { useRememberedViews } from "./rememberedViews";
import type { LiveFigureStore, LivePlace } from "../store/liveFigure";
import { LiveFigure } from "./LiveFigure";
import { lazyView } from "./lazyView";

// Shown only when asked for, so each comes in a script of its own the first time.
const WizardView = lazyView("questionnaire", () => import("./WizardView").then((module) => module.WizardView));
const ResultsView = lazyView("results view", () => import("./ResultsView").then((module) => module.ResultsView));
const ReturnView = lazyView("Return view", () => import("./ReturnView").then((module) => module.ReturnView));
const BringValuesDialog = lazyView("list of values to bring", () =>
  import("./BringValuesDialog").then((module) => module.BringValuesDialog),
);

// The whole return's store serves the Return tab, Compute all and the results view's word on the
// forms it reads; the live figure's serves the first unsaved edit. Neither is needed for the first frame.
const returnStoreCode = onFirstUse(() => import("./wholeReturnStore"));
const liveFigureCode = onFirstUse(() => import("./liveFigureStore"));

// Until the whole return's store is in, nothing of the return runs.
const NO_RETURN_STORE = {
  getState: (): ReturnState | null => null,
  subscribe: () => () => {},
};

/** After the first frame, once the page is idle: the code of the actions a click may ask for next. */
function whenIdle(go: () => void): () => void {
  const idle = (window as { requestIdleCallback?: (go: () => void, options: { timeout: number }) => number }).requestIdleCallback;
  if (idle) {
    const handle = idle(go, { timeout: 2000 });
    return () => (window as unknown as { cancelIdleCallback(handle: number): void }).cancelIdleCallback(handle);
  }
  const timer = setTimeout(go, 200);
  return () => clearTimeout(timer);
}

/** The page's root: all editor state lives in its store; the views only show it. */
export function EditorApp({ client, started }: { client: CommandClient; started?: EditorStore }) {
  // The entry starts the store before the first draw; without it, the first draw does.
  const [store] = useState(() => started ?? startEditor(client));
  const state = useStoreState(store);
  // The whole return's store, once its code is in; the Return tab shows why when it cannot be had.
  const [returnStore, setReturnStore] = useState<ReturnStore | null>(null);
  const [returnStoreFailure, setReturnStoreFailure] = useState("");
  const wantReturnStore = useMemo(
    () => () => {
      if (returnStoreFailure !== "") setReturnStoreFailure("");
      returnStoreCode.load().then(
        (module) => setReturnStore((made) => made ?? module.returnStoreOf(client, store)),
        () => setReturnStoreFailure("The Return view could not be loaded; it is tried again the next time it is shown."),
      );
    },
    [client, store, returnStoreFailure],
  );
  const { otsRoot, selectedFormId, savePath, loadPath, answers, templateText, activeTab } = state;
  const [instructionsStore] = useState(() => new LineInstructionsStore(client));
  const instructions = useLineInstructions(instructionsStore, otsRoot, selectedFormId, activeTab === "fields");

  // After each display in which a stored value changed (the start writes them first).
  useEffect(() => {
    writePreferences({ otsRoot, selectedFormId, savePath, loadPath });
  }, [otsRoot, selectedFormId, savePath, loadPath]);
  useEffect(() => {
    writeWizardAnswers(answers);
  }, [answers]);
  useEffect(() => {
    writeFormFiles(state.formFiles);
  }, [state.formFiles]);
  useEffect(() => guardUnsavedWork(store, client), [store, client]);
  const [showShortcuts, setShowShortcuts] = useState(false);
  const closeShortcuts = useMemo(() => () => setShowShortcuts(false), []);
  useEffect(() => installShortcuts(store, window, () => setShowShortcuts(true)), [store]);
  useEffect(() => {
    // The look for OpenTaxSolver folders waits until the first frame is on screen.
    // So does the check of the folder, which fills the place kept for it under the field.
    let stopIdle = () => {};
    const frame = requestAnimationFrame(() =>
      setTimeout(() => {
        void store.checkFolder();
        void store.lookForOtsFolders();
        // So that the first click on Compute tax, a PDF or the Return tab finds its code in.
        stopIdle = whenIdle(() => {
          loadConcerns().catch(() => {});
          ResultsView.preload();
          returnStoreCode.load().catch(() => {});
          liveFigureCode.load().catch(() => {});
        });
      }, 0),
    );
    return () => {
      cancelAnimationFrame(frame);
      stopIdle();
    };
  }, [store]);

  // Compute tax ends on the results view: its code comes while the solver runs, should the page
  // not have been idle long enough to fetch it.
  useEffect(() => {
    if (state.busyState === "running") ResultsView.preload();
  }, [state.busyState]);

  const returnState = useStoreState(returnStore ?? NO_RETURN_STORE);
  const returnRunning = useRef<() => boolean>(() => false);
  returnRunning.current = () => returnStore?.getState().running ?? false;
  // The live figure follows unsaved edits only: the text as last run or saved has its figure in the results.
  const lastRun = state.resultRun?.formId === selectedFormId ? state.resultRun.input : state.savedText;
  const liveShown = templateText !== "" && templateText !== lastRun;
  // Its store comes with the first unsaved edit; a fetch that fails is tried again at the next.
  const [liveStore, setLiveStore] = useState<LiveFigureStore | null>(null);
  useEffect(() => {
    if (liveShown && liveStore === null) {
      liveFigureCode.load().then(
        (module) => setLiveStore((made) => made ?? module.liveStoreOf(client, store, () => returnRunning.current())),
        () => {},
      );
    }
  }, [client, store, liveStore, liveShown, templateText]);
  // As the edit is drawn, not a frame later: the pause counts from the keystroke.
  useLayoutEffect(() => {
    if (liveStore === null) return;
    if (liveShown) liveStore.edited();
    else liveStore.dispose();
  }, [liveStore, liveShown, templateText, selectedFormId, state.filePath, otsRoot]);
  const realRun = state.busyState !== "idle" || state.question !== null || state.carryQuestion !== null || returnState?.running === true;
  useEffect(() => {
    if (!realRun) liveStore?.idle();
  }, [liveStore, realRun]);
  useEffect(() => () => liveStore?.dispose(), [liveStore]);
  useEffect(() => {
    // Before the folder is read again below: a failed "Compute tax" shows in the form's status.
    if (returnStore && state.result && state.resultRun && state.filePath !== "") {
      void returnStore.noteRun(state.filePath, state.result, state.resultRun.input, state.resultRun.formId);
    }
  }, [returnStore, state.result]);
  useEffect(() => {
    if (activeTab !== "return" && activeTab !== "results") return;
    if (returnStore === null) {
      wantReturnStore();
      return;
    }
    // What the editor saved, ran or loaded since may have changed the folder; the results
    // view says when the open form was computed before a form it reads changed.
    void returnStore.refresh();
  }, [activeTab, returnStore, state.filePath, state.savedText, state.result]);
  // A form computed before a form it reads changed, or from the output of a run that failed.
  const readChanged = returnState?.rows.find(
    (row) => row.path === state.filePath && (row.status.kind === "stale" || row.status.kind === "readsFailed"),
  )?.status;
  // The results view shows the open form's latest answer: the editor's own run, or the output
  // beside the file when that is later (after "Compute all", after a restart, after a load).
  const resultAt = useMemo(() => Date.now(), [state.result]);
  const savedOutput = useMemo(
    () => latestSavedOutput(returnState?.rows ?? [], state.filePath, selectedFormId, state.result, resultAt),
    [returnState, state.filePath, state.result, selectedFormId, resultAt],
  );
  const panel = useRef<HTMLDivElement>(null);
  const onViewScroll = useRememberedViews(activeTab, panel);

  const selectedForm = findForm(selectedFormId);
  // The fields are read only for the views that show them (the results table describes its
  // rows by them), so typing in the raw view never waits on it.
  const fields = useMemo(
    () => (activeTab === "fields" || activeTab === "results" ? store.fieldsOf(templateText) : []),
    [store, activeTab, templateText],
  );
  const busy = state.busyState !== "idle";
  // Output rows are described from the text the solver ran on, which may be older than the working text.
  const runInput = state.resultRun?.input;
  const describe = useMemo(() => {
    if (activeTab !== "results") return () => "";
    return outputDescriptions(runInput === undefined || runInput === templateText ? fields : parseTemplate(runInput));
  }, [activeTab, fields, runInput, templateText]);
  // Only a failed run's banner leads to a field.
  const faulty = state.error !== "" ? faultyPlace(state, store.fieldsOf(templateText)) : undefined;
  // A failed live run names its field by id in the text it ran on, which is the working text's lines.
  const goToLivePlace = useCallback(
    (place: LivePlace) => {
      const field = store.fieldsOf(store.getState().templateText).find((candidate) => candidate.id === place.fieldId);
      if (field) goToField(store, field, place.entry);
    },
    [store],
  );
  // From the Return view: the failed form is opened first (asking about unsaved edits), unless it is open.
  const goToFormField = useCallback(
    async (path: string, place: LivePlace) => {
      if (store.getState().filePath !== path) await returnStore?.openForm(path);
      if (store.getState().filePath === path) goToLivePlace(place);
    },
    [store, returnStore, goToLivePlace],
  );
  const [openTrades, setOpenTrades] = useState<OpenTrades | null>(null);
  // Each opening starts the panel anew.
  const [openCount, setOpenCount] = useState(0);
  // A grid belongs to the return it was opened from; that return's questions settled its changes.
  useEffect(() => setOpenTrades(null), [state.filePath]);
  const trades = useMemo(
    () => ({
      filePath: state.filePath,
      open: (request: OpenTrades) => {
        setOpenCount((n) => n + 1);
        setOpenTrades(request);
      },
      currentField: (id: string) => store.fieldsOf(store.getState().templateText).find((field) => field.id === id),
      writeEntries: store.editEntries,
      nameFile: store.writeLinkPath,
    }),
    [store, state.filePath],
  );
  const outputFiles = useMemo(
    () => ({ filePath: state.filePath, files: state.outputFiles, list: store.listOutputFiles }),
    [store, state.filePath, state.outputFiles],
  );
  // The files the return names are looked for whenever the fields view shows and whenever a name,
  // the return's file or the folder changes: a file may have appeared meanwhile.
  const linkKey = useMemo(
    () => (activeTab === "fields" ? linkCheckKey(otsRoot, state.filePath, fileLinks(fields).filter((link) => link.name !== "")) : ""),
    [activeTab, otsRoot, state.filePath, fields],
  );
  useEffect(() => {
    if (linkKey !== "") void store.checkLinks();
  }, [store, linkKey]);
  const linkChecks = useMemo(
    () => ({ checks: state.linkChecks, writePath: store.writeLinkPath, choose: store.chooseLinkedFile, busy }),
    [store, state.linkChecks, busy],
  );
  // What the open return already holds for the checklist's questions, read while the checklist shows.
  const held = useMemo(
    () => (activeTab === "wizard" ? heldAnswers(store.fieldsOf(templateText), selectedFormId) : undefined),
    [activeTab, store, templateText, selectedFormId],
  );

  return (
    <div class="app-shell">
      <Sidebar file={state} folder={state} busy={busy || returnState?.running === true} running={state.busyState === "running"} actions={store} onShowShortcuts={() => setShowShortcuts(true)} />
      <main class="workspace">
        {/* First in the window: the way from the stand-in to a real copy. */}
        <StandInNote
          otsRoot={otsRoot}
          foundFolders={state.foundFolders}
          onUseFolder={store.useFolder}
          onChoose={store.chooseOtsFolder}
        />
        <WorkspaceHeader
          activeTab={activeTab}
          selectedForm={selectedForm}
          onTabChange={store.setActiveTab}
          edited={isEdited(state)}
          figure={liveStore && <LiveFigure store={liveStore} formId={selectedFormId} shown={liveShown} onGoToField={goToLivePlace} />}
        >
          <HistoryButtons
            canUndo={store.canUndo()}
            canRedo={store.canRedo()}
            busy={busy}
            onUndo={store.undo}
            onRedo={store.redo}
          />
        </WorkspaceHeader>
        <StatusBanner error={state.error} errorCode={state.errorCode} notice={state.notice}>
          {faulty && (
            <button type="button" class="button button--secondary" onClick={() => goToField(store, faulty.field, faulty.entry)}>
              Go to field
            </button>
          )}
        </StatusBanner>
        <div
          ref={panel}
          class="workspace-view"
          role="tabpanel"
          id={VIEW_PANEL_ID}
          aria-labelledby={tabId(activeTab)}
          onScrollCapture={onViewScroll}
        >
        {activeTab === "wizard" && (
          <WizardView
            activeStepIndex={state.activeStepIndex}
            answers={answers}
            onAnswerChange={store.changeAnswer}
            onStepChange={store.setActiveStepIndex}
            onUseAnswers={store.useAnswers}
            held={held}
            busy={busy}
          />
        )}
        {activeTab === "fields" && (
          <OutputFiles.Provider value={outputFiles}>
            <FileLinkChecks.Provider value={linkChecks}>
              <Trades.Provider value={trades}>
                <FieldsView
                  text={templateText}
                  fields={fields}
                  searchText={state.searchText}
                  onSearchChange={store.setSearchText}
                  onFieldChange={store.editField}
                  onEntriesChange={store.editEntries}
                  formId={selectedFormId}
                  instructions={instructions}
                />
              </Trades.Provider>
            </FileLinkChecks.Provider>
          </OutputFiles.Provider>
        )}
        {activeTab === "raw" && <RawView templateText={templateText} onChange={store.setTemplateText} />}
        {activeTab === "results" && readChanged && (
          <p class="results-stale results-stale--read">{statusText(readChanged)}</p>
        )}
        {activeTab === "results" && (
          <ResultsView
            result={state.result}
            resultAt={resultAt}
            saved={savedOutput}
            run={state.resultRun}
            standIn={state.resultFromStandIn}
            stale={savedOutput ? savedOutput.stale : resultsStale(state)}
            describe={describe}
            busy={busy}
            reader={client}
            onFillPdf={store.fillPdfForms}
            onOpenInViewer={store.openInViewer}
          />
        )}
        {activeTab === "return" &&
          (returnStore ? (
            <ReturnView store={returnStore} editorBusy={busy} onGoToField={goToFormField} notInCopy={formsNotInCopy(state)} />
          ) : (
            returnStoreFailure !== "" && <p class="empty-state">{returnStoreFailure}</p>
          ))}
        </div>
      </main>
      {openTrades && (
        <TradesPanel key={openCount} trades={openTrades} filePath={state.filePath} context={trades} client={client} onClose={() => setOpenTrades(null)} />
      )}
      {state.question && <ConfirmDialog question={state.question} onAnswer={store.answer} />}
      {state.carryQuestion && <BringValuesDialog question={state.carryQuestion} onAnswer={store.answerBringValues} />}
      {showShortcuts && <ShortcutsDialog onClose={closeShortcuts} />}
    </div>
  );
}
