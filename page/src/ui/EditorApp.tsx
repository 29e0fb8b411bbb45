import { useEffect, useLayoutEffect, useMemo, useState } from "preact/hooks";
import { findForm } from "../model/catalogue";
import { keyDescriptions } from "../model/results";
import type { CommandClient } from "../platform/commands";
import { readPreferences, readWizardAnswers, writePreferences, writeWizardAnswers } from "../platform/storage";
import { EditorStore, initialEditorState, type EditorState } from "./editorStore";
import { FieldsView } from "./FieldsView";
import { goToField } from "./goToField";
import { faultyField, resultsStale } from "./resultState";
import { RawView } from "./RawView";
import { ResultsView } from "./ResultsView";
import { Sidebar } from "./Sidebar";
import { StatusBanner } from "./StatusBanner";
import { WizardView } from "./WizardView";
import { WorkspaceHeader } from "./WorkspaceHeader";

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
  }, [store]);

  const selectedForm = findForm(selectedFormId);
  const fields = useMemo(() => store.fieldsOf(templateText), [store, templateText]);
  const busy = state.busyState !== "idle";
  const describe = useMemo(() => keyDescriptions(fields), [fields]);
  const faulty = faultyField(state, fields);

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
      />
      <main class="workspace">
        <WorkspaceHeader activeTab={activeTab} selectedForm={selectedForm} onTabChange={store.setActiveTab} />
        <StatusBanner error={state.error} notice={state.notice}>
          {faulty && (
            <button type="button" class="button button--secondary" onClick={() => goToField(store, faulty)}>
              Go to field
            </button>
          )}
        </StatusBanner>
        {activeTab === "wizard" && (
          <WizardView
            activeStepIndex={state.activeStepIndex}
            answers={answers}
            onAnswerChange={store.changeAnswer}
            onStepChange={store.setActiveStepIndex}
          />
        )}
        {activeTab === "fields" && (
          <FieldsView
            fields={fields}
            searchText={state.searchText}
            onSearchChange={store.setSearchText}
            onFieldChange={store.editField}
          />
        )}
        {activeTab === "raw" && <RawView templateText={templateText} onChange={store.setTemplateText} />}
        {activeTab === "results" && (
          <ResultsView
            result={state.result}
            run={state.resultRun}
            stale={resultsStale(state)}
            describe={describe}
            busy={busy}
            reader={client}
            onFillPdf={store.fillPdfForms}
            onOpenInViewer={store.openInViewer}
          />
        )}
      </main>
    </div>
  );
}
