// The editor's keyboard shortcuts. They follow the same enabling rules as the
// buttons they stand for, and rest while a question is on screen.

import type { EditorStore } from "../store/editorStore";
import { heldHistory } from "./otherUnsavedWork";

export type Shortcut = "undo" | "redo" | "save" | "saveAs" | "open" | "compute" | "find" | "help";

/** The keys of each shortcut as the tooltips and the "Keyboard shortcuts" list write them. */
export const SHORTCUT_KEYS: Record<Shortcut, string> = {
  undo: "Ctrl+Z",
  redo: "Ctrl+Shift+Z or Ctrl+Y",
  save: "Ctrl+S",
  saveAs: "Ctrl+Shift+S",
  open: "Ctrl+O",
  compute: "Ctrl+Enter",
  find: "Ctrl+F",
  help: "F1 or Ctrl+?",
};

/** What each shortcut does, in the list's order. */
export const SHORTCUT_LIST: readonly (readonly [Shortcut, string])[] = [
  ["compute", "Compute tax"],
  ["save", "Save file"],
  ["saveAs", "Save as"],
  ["open", "Choose a file to load"],
  ["find", "Search the fields"],
  ["undo", "Undo"],
  ["redo", "Redo"],
  ["help", "Show this list"],
];

/** A control's tooltip: its name and, where it has one, its shortcut. */
export const withShortcut = (name: string, shortcut: Shortcut): string => `${name} (${SHORTCUT_KEYS[shortcut]})`;

type Keys = Pick<KeyboardEvent, "key" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">;

export function shortcutFor(event: Keys): Shortcut | null {
  if (event.altKey || event.metaKey) return null;
  if (event.key === "F1" && !event.ctrlKey && !event.shiftKey) return "help";
  if (!event.ctrlKey) return null;
  // "?" is Shift and "/" on most keyboards: either way the list shows.
  if (event.key === "?" || (event.key === "/" && event.shiftKey)) return "help";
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

function run(store: EditorStore, shortcut: Shortcut, showList: () => void): void {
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
    case "help":
      showList();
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

/** Listens on the window; gives back the function that stops listening. `showList` opens the "Keyboard shortcuts" list. */
export function installShortcuts(store: EditorStore, target: Window = window, showList: () => void = () => {}): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const shortcut = shortcutFor(event);
    if (shortcut === null || store.getState().question !== null) return;
    if ((shortcut === "undo" || shortcut === "redo") && !editsWorkingText(event.target)) return;
    event.preventDefault();
    run(store, shortcut, showList);
  };
  // The text boxes' own undo (from their menu) would undo only what they hold.
  const onBeforeInput = (event: InputEvent) => {
    const undo = event.inputType === "historyUndo";
    if ((!undo && event.inputType !== "historyRedo") || !editsWorkingText(event.target)) return;
    event.preventDefault();
    run(store, undo ? "undo" : "redo", showList);
  };
  target.addEventListener("keydown", onKeyDown);
  target.addEventListener("beforeinput", onBeforeInput);
  return () => {
    target.removeEventListener("keydown", onKeyDown);
    target.removeEventListener("beforeinput", onBeforeInput);
  };
}
