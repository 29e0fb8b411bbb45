// The open file and its saving, as transitions: the state's changes when a text is loaded,
// saved or restored, apart from the commands that bring them about (editorStore.ts).

import { rememberFile } from "../model/formFiles";
import { unfinishedSaveText, type UnfinishedSave } from "../model/openFile";
import type { EditorState } from "./editorState";

/** What every load of a new working text changes: the save path follows the file it came from. */
export function textLoaded(text: string, filePath: string, fileStamp: string | null = null): Partial<EditorState> {
  return {
    templateText: text,
    savedText: text,
    filePath,
    savePath: filePath,
    fileStamp,
    // The load path shows the file that is open, never the one before it.
    ...(filePath !== "" ? { loadPath: filePath } : {}),
    result: null,
  };
}

/**
 * A load's banner: its own notice, and what became of a save of the file cut short when the read
 * found one. A finished save is good news beside the notice; a dropped one is shown as an error.
 */
export function loadBanner(notice: string, path: string, unfinished: UnfinishedSave | undefined): Partial<EditorState> {
  if (unfinished === undefined) return { notice };
  const told = unfinishedSaveText(path, unfinished);
  return unfinished === "completed" ? { notice: `${notice} ${told}` } : { notice, error: told };
}

/**
 * A save's answer: the form remembers its file; the text saved becomes the one on disk unless
 * another text was loaded while the save ran (`stillOpen` false).
 */
export function textSaved(
  state: EditorState,
  saved: { formId: string; path: string; content: string; shownPath: string; stamp: string | null },
  stillOpen: boolean,
): Partial<EditorState> {
  const formFiles = rememberFile(state.formFiles, saved.formId, saved.path);
  const notice = `Saved ${saved.shownPath}.`;
  if (!stillOpen) return { formFiles, notice };
  return {
    savedText: saved.content,
    filePath: saved.path,
    savePath: saved.path,
    loadPath: saved.path,
    fileStamp: saved.stamp,
    formFiles,
    notice,
  };
}

/** The text the host kept from a page that ended, restored as unsaved work over its file as it stands now. */
export function keptTextRestored(
  state: EditorState,
  text: string,
  filePath: string,
  saved: { content: string; stamp: string | null },
): Partial<EditorState> {
  return {
    templateText: text,
    savedText: saved.content,
    filePath,
    savePath: filePath || state.savePath,
    fileStamp: saved.stamp,
    result: null,
    activeTab: "fields",
    notice: "Restored your unsaved text.",
    error: "",
  };
}
