import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { useStoreState } from "./useStoreState";
import { findForm } from "../model/catalogue";
import { outputDescriptions } from "../model/results";
import { parseTemplate } from "../model/template";
import type { CommandClient } from "../platform/commands";
import { readRunFailures, writeFormFiles, writePreferences, writeRunFailures, writeWizardAnswers } from "../platform/storage";
import { isEdited, type EditorStore } from "./editorStore";
import { startEditor } from "./startEditor";
import { ConfirmDialog } from "./ConfirmDialog";
import { HistoryButtons } from "./HistoryButtons";
import { installShortcuts } from "./shortcuts";
import { guardUnsavedWork } from "./unsavedGuard";
import { FieldsView } from "./FieldsView";
import { goToField } from "./goToField";
import { faultyPlace, resultsStale } from "./resultState";
import { RawView } from "./RawView";
import { Sidebar } from "./Sidebar";
import { StandInNote } from "./FolderField";
import { StatusBanner } from "./StatusBanner";
import { tabId, VIEW_PANEL_ID, WorkspaceHeader } from "./WorkspaceHeader";
import { OutputFiles } from "./OutputFilePicker";
import { FileLinkChecks } from "./FileLinkStatus";
import { fileLinks, linkCheckKey } from "../model/fileLinks";
import { Trades, TradesPanel, type OpenTrades } from "./TradesPanel";
import { ReturnStore } from "../store/returnStore";
import { statusText } from "../model/returnForms";
import { useRememberedViews } from "./rememberedViews";
import { LiveFigureStore } from "../store/liveFigure";
import { LiveFigure } from "./LiveFigure";
import { lazyView } from "./lazyView";

type ReturnViewModule = typeof import("./ReturnView");

// Shown only when asked for, so each comes in a script of its own the first time.
const WizardView = lazyView("questionnaire", () => import("./WizardView").then((module) => module.WizardView));
const ResultsView = lazyView("results view", () => import("./ResultsView").then((module) => module.ResultsView));
const BringValuesDialog = lazyView("list of values to bring", () =>
  import("./BringValuesDialog").then((module) => module.BringValuesDialog),
);

/** The whole return's store, lent what it needs of the editor: the open file, its save, opening a file. */
function returnStoreOf(client: CommandClient, store: EditorStore): ReturnStore {
  const returnStore = new ReturnStore(client, {
    open: () => {
      const state = store.getState();
      return { otsRoot: state.otsRoot, filePath: state.filePath, text: state.templateText, edited: isEdited(state) };
    },
    save: store.save,
    openFile: (path) => {
      store.setLoadPath(path);
      return store.loadFile();
    },
    wrote: store.noteFileWritten,
    busy: () => store.getState().busyState !== "idle",
  }, { read: () => readRunFailures(), write: (failures) => writeRunFailures(failures) });
  // One run at a time from the page: "Compute tax" waits while "Compute all" goes on, and the other way round.
  store.setOtherRun(() => returnStore.getState().running);
  return returnStore;
}

/** The live figure's store, lent the editor's working text and told when a real run goes on. */
function liveStoreOf(client: CommandClient, store: EditorStore, returnStore: ReturnStore): LiveFigureStore {
  return new LiveFigureStore(client, {
    subject: () => {
      const state = store.getState();
      return { otsRoot: state.otsRoot, form: findForm(state.selectedFormId), text: state.templateText, filePath: state.filePath };
    },
    // Nor while a question is open: the text may yet be discarded.
    busy: () => {
      const state = store.getState();
      return state.busyState !== "idle" || state.question !== null || state.carryQuestion !== null || returnStore.getState().running;
    },
    savedOutput: () => {
      const { result, resultRun, selectedFormId } = store.getState();
      return result && result.status_code === 0 && resultRun?.formId === selectedFormId ? result.output_text : null;
    },
  });
}

/** The page's root: all editor state lives in its store; the views only show it. */
export function EditorApp({ client, started }: { client: CommandClient; started?: EditorStore }) {
  // The entry starts the store before the first draw; without it, the first draw does.
  const [store] = useState(() => started ?? startEditor(client));
  const state = useStoreState(store);
  const [returnStore] = useState(() => returnStoreOf(client, store));
  // The Return view is loaded the first time its tab is shown.
  const [returnView, setReturnView] = useState<ReturnViewModule | null>(null);
  const { otsRoot, selectedFormId, savePath, loadPath, answers, templateText, activeTab } = state;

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
  useEffect(() => installShortcuts(store), [store]);
  useEffect(() => {
    // The look for OpenTaxSolver folders waits until the first frame is on screen.
    // So does the check of the folder, which fills the place kept for it under the field.
    const frame = requestAnimationFrame(() =>
      setTimeout(() => {
        void store.checkFolder();
        void store.lookForOtsFolders();
      }, 0),
    );
    return () => cancelAnimationFrame(frame);
  }, [store]);

  const returnState = useStoreState(returnStore);
  const [liveStore] = useState(() => liveStoreOf(client, store, returnStore));
  // The live figure follows unsaved edits only: the text as last run or saved has its figure in the results.
  const lastRun = state.resultRun?.formId === selectedFormId ? state.resultRun.input : state.savedText;
  const liveShown = templateText !== "" && templateText !== lastRun;
  // As the edit is drawn, not a frame later: the pause counts from the keystroke.
  useLayoutEffect(() => {
    if (liveShown) liveStore.edited();
    else liveStore.dispose();
  }, [liveStore, liveShown, templateText, selectedFormId, state.filePath, otsRoot]);
  const realRun = state.busyState !== "idle" || state.question !== null || state.carryQuestion !== null || returnState.running;
  useEffect(() => {
    if (!realRun) liveStore.idle();
  }, [liveStore, realRun]);
  useEffect(() => () => liveStore.dispose(), [liveStore]);
  useEffect(() => {
    // Before the folder is read again below: a failed "Compute tax" shows in the form's status.
    if (state.result && state.resultRun && state.filePath !== "") returnStore.noteRun(state.filePath, state.result);
  }, [returnStore, state.result]);
  useEffect(() => {
    if (activeTab !== "return" && activeTab !== "results") return;
    if (activeTab === "return" && returnView === null) void import("./ReturnView").then((module) => setReturnView(() => module));
    // What the editor saved, ran or loaded since may have changed the folder; the results
    // view says when the open form was computed before a form it reads changed.
    void returnStore.refresh();
  }, [activeTab, returnStore, state.filePath, state.savedText, state.result]);
  const readChanged = returnState.rows.find((row) => row.path === state.filePath && row.status.kind === "stale")?.status;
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

  return (
    <div class="app-shell">
      <Sidebar
        otsRoot={otsRoot}
        selectedFormId={selectedFormId}
        loadPath={loadPath}
        savePath={savePath}
        inputFileName={state.inputFileName}
        hasFile={state.filePath !== ""}
        hasTemplateText={templateText !== ""}
        busy={busy || returnState.running}
        running={state.busyState === "running"}
        onOtsRootChange={store.setOtsRoot}
        onSelectForm={store.selectForm}
        onBlankTemplate={store.loadTemplate}
        onLoadPathChange={store.setLoadPath}
        onLoadFile={store.loadFile}
        onSavePathChange={store.setSavePath}
        onSaveFile={store.saveFile}
        onInputFileNameChange={store.setInputFileName}
        onComputeTax={store.computeTax}
        onStopSolver={store.stopSolver}
        onChooseFolder={store.chooseOtsFolder}
        onChooseLoadFile={store.chooseFileToLoad}
        onSaveAs={store.saveAs}
        folderCheck={state.folderCheck}
        onSettleFolder={store.settleFolder}
        onBringValues={store.bringValues}
      />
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
          figure={<LiveFigure store={liveStore} formId={selectedFormId} shown={liveShown} />}
        >
          <HistoryButtons
            canUndo={store.canUndo()}
            canRedo={store.canRedo()}
            busy={busy}
            onUndo={store.undo}
            onRedo={store.redo}
          />
        </WorkspaceHeader>
        <StatusBanner error={state.error} notice={state.notice}>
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
                />
              </Trades.Provider>
            </FileLinkChecks.Provider>
          </OutputFiles.Provider>
        )}
        {activeTab === "raw" && <RawView templateText={templateText} onChange={store.setTemplateText} />}
        {activeTab === "results" && readChanged?.kind === "stale" && (
          <p class="results-stale results-stale--read">{statusText(readChanged)}</p>
        )}
        {activeTab === "results" && (
          <ResultsView
            result={state.result}
            run={state.resultRun}
            standIn={state.resultFromStandIn}
            stale={resultsStale(state)}
            describe={describe}
            busy={busy}
            reader={client}
            onFillPdf={store.fillPdfForms}
            onOpenInViewer={store.openInViewer}
          />
        )}
        {activeTab === "return" && returnView && <returnView.ReturnView store={returnStore} editorBusy={busy} />}
        </div>
      </main>
      {openTrades && (
        <TradesPanel key={openCount} trades={openTrades} filePath={state.filePath} context={trades} client={client} onClose={() => setOpenTrades(null)} />
      )}
      {state.question && <ConfirmDialog question={state.question} onAnswer={store.answer} />}
      {state.carryQuestion && <BringValuesDialog question={state.carryQuestion} onAnswer={store.answerBringValues} />}
    </div>
  );
}
