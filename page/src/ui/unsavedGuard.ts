// The window's side of unsaved work: the host shows it in the window title and,
// while there is some, hands the close button to the page instead of closing.

import type { CommandClient } from "../platform/commands";
import { isEdited, type EditorStore } from "./editorStore";
import { onUnsavedWorkChange, otherUnsavedWork } from "./otherUnsavedWork";

export const CLOSE_REQUESTED = "velltax-close-requested";

/** Reports each change of the edited state to the host and answers its close requests; gives back the undoing function. */
export function guardUnsavedWork(store: EditorStore, client: CommandClient, target: Window = window): () => void {
  // The host starts with nothing unsaved.
  let reported = false;
  const report = () => {
    const edited = isEdited(store.getState()) || otherUnsavedWork() !== null;
    if (edited === reported) return;
    reported = edited;
    // A refusal is the host's fault and nothing the user could act on.
    client.setUnsavedChanges(edited).catch(() => {});
  };
  // Work outside the return (an edited trades spreadsheet) is settled first.
  const onClose = async () => {
    const other = otherUnsavedWork();
    if (other && !(await other.settle())) return;
    void store.close();
  };
  const unsubscribe = store.subscribe(report);
  const unsubscribeOther = onUnsavedWorkChange(report);
  target.addEventListener(CLOSE_REQUESTED, onClose);
  return () => {
    unsubscribe();
    unsubscribeOther();
    target.removeEventListener(CLOSE_REQUESTED, onClose);
  };
}
