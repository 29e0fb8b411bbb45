// The page's start: the stored records are read once, written back in their checked form,
// and the initial form's load is sent, all before the first draw, so that the host's reply
// can arrive while the page is still being drawn and the first frames show the loaded form.

import {
  readFormFiles,
  readPreferences,
  readWizardAnswers,
  writeFormFiles,
  writePreferences,
  writeWizardAnswers,
} from "../platform/storage";
import type { CommandClient } from "../platform/commands";
import { EditorStore, initialEditorState } from "../store/editorStore";
import { readViewMemory } from "../platform/storage";
import { rememberedTab } from "../model/viewMemory";
import { EDITOR_TABS } from "./WorkspaceHeader";

export function startEditor(client: CommandClient): EditorStore {
  const store = new EditorStore(client, initialEditorState(readPreferences(), readWizardAnswers(), readFormFiles()));
  // The view last shown, in the last run.
  store.setActiveTab(rememberedTab(readViewMemory(), EDITOR_TABS, "wizard"));
  const { otsRoot, selectedFormId, savePath, loadPath, answers, formFiles } = store.getState();
  writePreferences({ otsRoot, selectedFormId, savePath, loadPath });
  writeWizardAnswers(answers);
  writeFormFiles(formFiles);
  void store.startUp();
  return store;
}
