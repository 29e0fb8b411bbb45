import { useEffect, useLayoutEffect, useMemo, useState } from "preact/hooks";
import { findForm } from "../model/catalogue";
import type { CommandClient } from "../platform/commands";
import { readPreferences, readWizardAnswers, writePreferences, writeWizardAnswers } from "../platform/storage";
import { EditorStore, initialEditorState, type EditorState } from "./editorStore";
import { FieldsView } from "./FieldsView";
import { RawView } from "./RawView";
import { ResultsView } from "./ResultsView";
import { Sidebar } from "./Sidebar";
import { StatusBanner } from "./StatusBanner";
import { WizardView } from "./WizardView";
import { WorkspaceHeader } from "./WorkspaceHeader";
import { OutputFiles } from "./OutputFilePicker";
import { QuestionDialog } from "./QuestionDialog";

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
export function EditorApp({ client }: { client: CommandClient }) {
  // The stored records are read once, before the first draw.
  const [store] = useState(() => new EditorStore(client, initialEditorState(readPreferences(), readWizardAnswers())));
  const state = useEditorState(store);
  const { otsRoot, selectedFormId, savePath, loadPath, answers, templateText, activeTab } = state;

  // After each display in which a stored value changed, and after the first one.
  useEffect(() => {
    writePreferences({ otsRoot, selectedFormId, savePath, loadPath });
  }, [otsRoot, selectedFormId, savePath, loadPath]);
  useEffect(() => {
    writeWizardAnswers(answers);
  }, [answers]);
  // Declared after the writes so the first load follows them.
  useEffect(() => {
    store.startUp();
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

  const selectedForm = findForm(selectedFormId);
  const fields = useMemo(() => store.fieldsOf(templateText), [store, templateText]);
  const busy = state.busyState !== "idle";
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
        onOtsRootChange={store.setOtsRoot}
        onSelectForm={store.selectForm}
        onBlankTemplate={store.loadTemplate}
        onLoadPathChange={store.setLoadPath}
        onLoadFile={store.loadFile}
        onSavePathChange={store.setSavePath}
        onSaveFile={store.saveFile}
        onInputFileNameChange={store.setInputFileName}
        onComputeTax={store.computeTax}
        folderCheck={state.folderCheck}
        foundFolders={state.foundFolders}
        onSettleFolder={store.settleFolder}
        onUseFolder={store.useFolder}
        onBringValues={store.bringValues}
      />
      <main class="workspace">
        <WorkspaceHeader activeTab={activeTab} selectedForm={selectedForm} onTabChange={store.setActiveTab} />
        <StatusBanner error={state.error} notice={state.notice} />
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
            />
          </OutputFiles.Provider>
        )}
        {activeTab === "raw" && <RawView templateText={templateText} onChange={store.setTemplateText} />}
        {activeTab === "results" && <ResultsView result={state.result} standIn={state.resultFromStandIn} />}
      </main>
      {state.question && <QuestionDialog question={state.question} onAnswer={store.answerQuestion} />}
    </div>
  );
}
