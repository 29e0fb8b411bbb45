// The host keeps the working text while it is unsaved, so that when the page's process ends
// unexpectedly the page loaded in its place can offer it back.

import type { CommandClient } from "../platform/commands";
import { isEdited, type EditorStore } from "../store/editorStore";

/** How long typing may go on before the text is handed over: every key would send the whole text. */
export const KEEP_DELAY_MS = 500;

/** Hands the host each unsaved working text, a moment after the last change; gives back the undoing function. */
export function keepUnsavedText(store: EditorStore, client: CommandClient, delayMs = KEEP_DELAY_MS): () => void {
  // What the host holds: null for nothing.
  let kept: string | null = null;
  let keptPath = "";
  let timer: ReturnType<typeof setTimeout> | undefined;
  const send = () => {
    timer = undefined;
    const state = store.getState();
    const text = isEdited(state) ? state.templateText : null;
    if (text === kept && state.filePath === keptPath) return;
    kept = text;
    keptPath = state.filePath;
    // A refusal leaves nothing the user could act on; the next change tries again.
    client.keepWorkingText(text, text === null ? "" : state.filePath).catch(() => {
      kept = null;
    });
  };
  const unsubscribe = store.subscribe(() => {
    if (timer === undefined) timer = setTimeout(send, delayMs);
  });
  return () => {
    unsubscribe();
    if (timer !== undefined) clearTimeout(timer);
  };
}
