// The whole return's store as the editor lends it the open file: fetched with the Return tab,
// the results view or once the page is idle, never before the first frame.

import type { CommandClient } from "../platform/commands";
import { readRunRecords, writeRunRecords } from "../platform/storage";
import { isEdited, type EditorStore } from "../store/editorStore";
import { resolvedRoot } from "../store/folder";
import { ReturnStore } from "../store/returnStore";

/** The whole return's store, lent what it needs of the editor: the open file, its save, opening a file. */
export function returnStoreOf(client: CommandClient, store: EditorStore): ReturnStore {
  const returnStore = new ReturnStore(client, {
    open: () => {
      const state = store.getState();
      return {
        otsRoot: state.otsRoot,
        otsFolder: resolvedRoot(state),
        filePath: state.filePath,
        text: state.templateText,
        edited: isEdited(state),
        stamp: state.fileStamp,
      };
    },
    save: store.save,
    openFile: (path) => {
      store.setLoadPath(path);
      return store.loadFile();
    },
    wrote: store.noteFileWritten,
    busy: () => store.getState().busyState !== "idle",
    askChanged: async (name) => {
      const choice = await store.ask({ kind: "changedOnDisk", name });
      return choice === "reload" || choice === "overwrite" ? choice : "cancel";
    },
    reload: store.reloadFile,
  }, { read: () => readRunRecords(), write: (records) => writeRunRecords(records) });
  // One run at a time from the page: "Compute tax" waits while "Compute all" goes on, and the other way round.
  store.setOtherRun(() => returnStore.getState().running);
  return returnStore;
}
