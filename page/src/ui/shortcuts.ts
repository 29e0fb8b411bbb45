// The editor's keyboard shortcuts. They follow the same enabling rules as the
// buttons they stand for, and rest while a question is on screen.

import type { EditorStore } from "../store/editorStore";
import { heldHistory } from "./otherUnsavedWork";

export type Shortcut = "undo" | "redo" | "save" | "saveAs" | "open" | "compute" | "find";

type Keys = Pick<KeyboardEvent, "key" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">;

export function shortcutFor(event: Keys): Shortcut | null {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "s") return event.shiftKey ? "saveAs" : "save";
  if (event.shiftKey) return null;
  const plain: Record<string, Shortcut> = { y: "redo", o: "open", enter: "compute", f: "find" };
  return plain[key] ?? null;
}

/**
 * Undo and redo belong to the working text: in the fields, the raw text, the trades grid's
 * cells, or anywhere but another text box (the sidebar paths, the search), which keep their own.
 */
export function editsWorkingText(target: EventTarget | null): boolean {
  if (!(target instanceof Element) || !target.matches("input, textarea")) return true;
  return target.closest(".tax-field, .raw-view, .trades-grid__cell") !== null;
}

function run(store: EditorStore, shortcut: Shortcut): void {
  const state = store.getState();
  const idle = state.busyState === "idle";
  const held = heldHistory();
  switch (shortcut) {
    // While the trades grid is shown they act on its edits, which no command waits on.
    case "undo":
      if (held) held.undo();
      else if (idle) store.undo();
      return;
    case "redo":
      if (held) held.redo();
      else if (idle) store.redo();
      return;
    case "save":
      if (idle) void store.save();
      return;
    case "saveAs":
      if (idle) void store.saveAs();
      return;
    case "open":
      if (idle) void store.chooseFileToLoad();
      return;
    case "compute":
      if (idle && state.templateText !== "") void store.computeTax();
      return;
    case "find":
      store.setActiveTab("fields");
      // The search box exists once the fields view is drawn.
      setTimeout(() => {
        const search = document.querySelector<HTMLInputElement>(".search-box input");
        search?.focus();
        search?.select();
      }, 0);
      return;
  }
}

/** Listens on the window; gives back the function that stops listening. */
export function installShortcuts(store: EditorStore, target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const shortcut = shortcutFor(event);
    if (shortcut === null || store.getState().question !== null) return;
    if ((shortcut === "undo" || shortcut === "redo") && !editsWorkingText(event.target)) return;
    event.preventDefault();
    run(store, shortcut);
  };
  // The text boxes' own undo (from their menu) would undo only what they hold.
  const onBeforeInput = (event: InputEvent) => {
    const undo = event.inputType === "historyUndo";
    if ((!undo && event.inputType !== "historyRedo") || !editsWorkingText(event.target)) return;
    event.preventDefault();
    run(store, undo ? "undo" : "redo");
  };
  target.addEventListener("keydown", onKeyDown);
  target.addEventListener("beforeinput", onBeforeInput);
  return () => {
    target.removeEventListener("keydown", onKeyDown);
    target.removeEventListener("beforeinput", onBeforeInput);
  };
}
