// Noticing that another program changed the working text's file: the host watches the open file
// and tells the page at once ("velltax-file-changed"); the page also looks at the file's stamp when
// the window gets the focus back (the user was in another program) and every few seconds, where
// the system cannot watch the file. The store says so in the banner.

import type { CommandClient } from "../platform/commands";
import type { EditorStore } from "../store/editorStore";

/** How often the file is looked at while the window keeps the focus. */
export const FILE_LOOK_MS = 5000;

/** The event the host dispatches on the window when the watched file changed. */
export const FILE_CHANGED_EVENT = "velltax-file-changed";

/** Starts looking; gives back the function that stops it. */
export function watchFileOnDisk(store: Pick<EditorStore, "checkFileOnDisk">, target: Window = window, everyMs = FILE_LOOK_MS): () => void {
  const look = () => void store.checkFileOnDisk();
  const onVisible = () => {
    if (target.document.visibilityState === "visible") look();
  };
  target.addEventListener("focus", look);
  target.addEventListener(FILE_CHANGED_EVENT, look);
  target.document.addEventListener("visibilitychange", onVisible);
  const timer = target.setInterval(look, everyMs);
  return () => {
    target.removeEventListener("focus", look);
    target.removeEventListener(FILE_CHANGED_EVENT, look);
    target.document.removeEventListener("visibilitychange", onVisible);
    target.clearInterval(timer);
  };
}

/** Tells the host which file is open, now and whenever that changes, so that it watches that one. */
export function watchOpenFile(store: Pick<EditorStore, "getState" | "subscribe">, client: Pick<CommandClient, "watchFile">): () => void {
  let watched: string | null = null;
  const tell = () => {
    const path = store.getState().filePath;
    if (path === watched) return;
    watched = path;
    // A host that cannot watch leaves the looks above to notice.
    client.watchFile(path).catch(() => {});
  };
  tell();
  return store.subscribe(tell);
}
