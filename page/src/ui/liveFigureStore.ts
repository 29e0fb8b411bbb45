// The live figure's store as the editor lends it the working text: fetched with the first
// unsaved edit or once the page is idle, never before the first frame.

import { findForm } from "../model/catalogue";
import { runSucceeded } from "../model/runOutcome";
import type { CommandClient } from "../platform/commands";
import type { EditorStore } from "../store/editorStore";
import { LiveFigureStore } from "../store/liveFigure";

/** The live figure's store, lent the editor's working text and told when a real run goes on. */
export function liveStoreOf(
  client: CommandClient,
  store: EditorStore,
  returnRunning: () => boolean,
): LiveFigureStore {
  return new LiveFigureStore(client, {
    subject: () => {
      const state = store.getState();
      return { otsRoot: state.otsRoot, form: findForm(state.selectedFormId), text: state.templateText, filePath: state.filePath };
    },
    // Nor while a question is open: the text may yet be discarded.
    busy: () => {
      const state = store.getState();
      return state.busyState !== "idle" || state.question !== null || state.carryQuestion !== null || returnRunning();
    },
    savedOutput: () => {
      const { result, resultRun, selectedFormId } = store.getState();
      return result && runSucceeded(result) && resultRun?.formId === selectedFormId ? result.outputText : null;
    },
  });
}
