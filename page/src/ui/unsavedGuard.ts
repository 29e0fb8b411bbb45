// The window's side of unsaved work: the host shows it in the window title beside the open
// return's name and, while there is some, hands the close button to the page instead of closing.

import type { CommandClient } from "../platform/commands";
import { isEdited, type EditorStore } from "../store/editorStore";
import { onUnsavedWorkChange, otherUnsavedWork } from "./otherUnsavedWork";
import { findForm } from "../model/catalogue";
import { returnTitle } from "../model/openFile";

export const CLOSE_REQUESTED = "velltax-close-requested";

/** Reports each change of the edited state to the host and answers its close requests; gives back the undoing function. */
export function guardUnsavedWork(store: EditorStore, client: CommandClient, target: Window = window): () => void {
  // The host starts with nothing unsaved and no file named.
  let reported = false;
  let reportedName = "";
  const report = () => {
    const state = store.getState();
    const edited = isEdited(state) || otherUnsavedWork() !== null;
    const name = returnTitle(state.filePath, findForm(state.selectedFormId));
    if (edited === reported && name === reportedName) return;
    reported = edited;
    reportedName = name;
    // A refusal is the host's fault and nothing the user could act on.
    client.setUnsavedChanges(edited, name).catch(() => {});
  };
  report();
  // The store's close settles work outside the return (an edited trades spreadsheet) first.
  const onClose = () => void store.close();
  const unsubscribe = store.subscribe(report);
  const unsubscribeOther = onUnsavedWorkChange(report);
  target.addEventListener(CLOSE_REQUESTED, onClose);
  return () => {
    unsubscribe();
    unsubscribeOther();
    target.removeEventListener(CLOSE_REQUESTED, onClose);
  };
}
