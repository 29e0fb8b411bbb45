import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { findForm } from "../model/catalogue";
import { keyDescriptions } from "../model/results";
import type { CommandClient } from "../platform/commands";
import { writeFormFiles, writePreferences, writeWizardAnswers } from "../platform/storage";
import { isEdited, type EditorState, type EditorStore } from "./editorStore";
import { startEditor } from "./startEditor";
import { ConfirmDialog } from "./ConfirmDialog";
import { HistoryButtons } from "./HistoryButtons";
import { installShortcuts } from "./shortcuts";
import { guardUnsavedWork } from "./unsavedGuard";
import { FieldsView } from "./FieldsView";
import { goToField } from "./goToField";
import { faultyField, resultsStale } from "./resultState";
import { RawView } from "./RawView";
import { ResultsView } from "./ResultsView";
import { Sidebar } from "./Sidebar";
import { StatusBanner } from "./StatusBanner";
import { WizardView } from "./WizardView";
import { tabId, VIEW_PANEL_ID, WorkspaceHeader } from "./WorkspaceHeader";
import { OutputFiles } from "./OutputFilePicker";
import { useRememberedViews } from "./rememberedViews";

function useEditorState(store: EditorStore): EditorState {
  const [state, setState] = useState(store.getState);
  useLayoutEffect(() => {
    const unsubscribe = store.subscribe(() => setState(store.getState()));
    // Picks up anything that changed between the first draw and the subscription.
    setState(store.getState());
    return unsubscribe;
  }, [store]);
  return state;
}

/** The page's root: all editor state lives in its store; the views only show it. */
export function EditorApp({ client, started }: { client: CommandClient; started?: EditorStore }) {
  // The entry starts the store before the first draw; without it, the first draw does.
  const [store] = useState(() => started ?? startEditor(client));
  const state = useEditorState(store);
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

  const panel = useRef<HTMLDivElement>(null);
  const onViewScroll = useRememberedViews(activeTab, panel);

  const selectedForm = findForm(selectedFormId);
  // The fields are read only for the views that show them (the results table describes its
  // keys), so typing in the raw view never waits on it.
  const fields = useMemo(
    () => (activeTab === "fields" || activeTab === "results" ? store.fieldsOf(templateText) : []),
    [store, activeTab, templateText],
  );
  const busy = state.busyState !== "idle";
  const describe = useMemo(() => keyDescriptions(fields), [fields]);
  // Only a failed run's banner leads to a field.
  const faulty = state.error !== "" ? faultyField(state, store.fieldsOf(templateText)) : undefined;
  const outputFiles = useMemo(
    () => ({ filePath: state.filePath, files: state.outputFiles, list: store.listOutputFiles }),
    [store, state.filePath, state.outputFiles],
  );

  return (
    <div class="app-shell">
      <Sidebar
        otsRoot={otsRoot}
        selectedFormId={selectedFormId}
        loadPath={loadPath}
        savePath={savePath}
        inputFileName={state.inputFileName}
        hasTemplateText={templateText !== ""}
        busy={busy}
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
        foundFolders={state.foundFolders}
        onSettleFolder={store.settleFolder}
        onUseFolder={store.useFolder}
        onBringValues={store.bringValues}
      />
      <main class="workspace">
        <WorkspaceHeader
          activeTab={activeTab}
          selectedForm={selectedForm}
          onTabChange={store.setActiveTab}
          edited={isEdited(state)}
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
            <button type="button" class="button button--secondary" onClick={() => goToField(store, faulty)}>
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
          />
        )}
        {activeTab === "fields" && (
          <OutputFiles.Provider value={outputFiles}>
            <FieldsView
              fields={fields}
              searchText={state.searchText}
              onSearchChange={store.setSearchText}
              onFieldChange={store.editField}
              onEntriesChange={store.editEntries}
            />
          </OutputFiles.Provider>
        )}
        {activeTab === "raw" && <RawView templateText={templateText} onChange={store.setTemplateText} />}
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
        </div>
      </main>
      {state.question && <ConfirmDialog question={state.question} onAnswer={store.answer} />}
    </div>
  );
}
