// Noticing that another program changed the working text's file: the page looks at the file's
// stamp when the window gets the focus back (the user was in another program) and every few
// seconds, and the store says so in the banner.

import type { EditorStore } from "./editorStore";

/** How often the file is looked at while the window keeps the focus. */
export const FILE_LOOK_MS = 5000;

/** Starts looking; gives back the function that stops it. */
export function watchFileOnDisk(store: Pick<EditorStore, "checkFileOnDisk">, target: Window = window, everyMs = FILE_LOOK_MS): () => void {
  const look = () => void store.checkFileOnDisk();
  const onVisible = () => {
    if (target.document.visibilityState === "visible") look();
  };
  target.addEventListener("focus", look);
  target.document.addEventListener("visibilitychange", onVisible);
  const timer = target.setInterval(look, everyMs);
  return () => {
    target.removeEventListener("focus", look);
    target.document.removeEventListener("visibilitychange", onVisible);
    target.clearInterval(timer);
  };
}
