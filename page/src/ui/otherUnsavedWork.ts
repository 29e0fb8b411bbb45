// Unsaved work held outside the return's text: the trades grid's spreadsheet, a file of its own.
// The window's close and its title's unsaved mark take it into account (unsavedGuard.ts).

export interface UnsavedHolder {
  edited(): boolean;
  /** Asks the user to save or discard; true when the work may be left. */
  settle(): Promise<boolean>;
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

export function unsavedWorkChanged(): void {
  for (const listener of listeners) listener();
}

export function onUnsavedWorkChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
