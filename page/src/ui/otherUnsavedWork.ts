// Unsaved work held outside the return's text: the trades grid's spreadsheet, a file of its own.
// The window's close and its title's unsaved mark (unsavedGuard.ts), the questions before the
// return is replaced (editorStore.ts), and the window's Undo and Redo (shortcuts.ts) take it
// into account while it is shown.

export interface HeldHistory {
  canUndo(): boolean;
  canRedo(): boolean;
  undo(): void;
  redo(): void;
}

export interface UnsavedHolder {
  edited(): boolean;
  /** Asks the user to save or discard; true when the work may be left, which closes it. */
  settle(): Promise<boolean>;
  /** Its own edits, which the window's Undo and Redo act on instead of the return's while it is shown. */
  history?: HeldHistory;
}

let holder: UnsavedHolder | null = null;
const listeners = new Set<() => void>();

/** Registers the holder; gives back the function that takes it away again. */
export function holdUnsavedWork(next: UnsavedHolder): () => void {
  holder = next;
  unsavedWorkChanged();
  return () => {
    if (holder === next) holder = null;
    unsavedWorkChanged();
  };
}

export const otherUnsavedWork = (): UnsavedHolder | null => (holder?.edited() ? holder : null);

/** The history the window's Undo and Redo act on instead of the return's, or null. */
export const heldHistory = (): HeldHistory | null => holder?.history ?? null;

/**
 * Settles the other unsaved work, if any, before the return is closed or replaced: true to go
 * on. Work the user saved or discarded is let go at once, so that it is not asked about twice.
 */
export async function settleOtherWork(): Promise<boolean> {
  const other = otherUnsavedWork();
  if (other === null) return true;
  if (!(await other.settle())) return false;
  if (holder === other) holder = null;
  unsavedWorkChanged();
  return true;
}

export function unsavedWorkChanged(): void {
  for (const listener of listeners) listener();
}

export function onUnsavedWorkChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
