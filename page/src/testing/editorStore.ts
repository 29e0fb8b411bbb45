// An editor store on a fake host, as the store tests start one.

import { EditorStore, initialEditorState, type EditorState } from "../store/editorStore";
import type { Preferences } from "../model/settings";
import { fakeHost } from "./fakeHost";

export interface StoreStart {
  /** The store's clock; a fixed time unless a test needs time to pass. */
  now?: () => number;
  /** What the settings file held. */
  stored?: Preferences;
}

/**
 * A store whose state is the initial one with `changes` over it. A text given
 * without a saved text counts as loaded and not edited since, so nothing asks
 * about unsaved work unless the test says otherwise.
 */
export function editorStoreOn(changes: Partial<EditorState> = {}, { now = () => 0, stored = {} }: StoreStart = {}) {
  const host = fakeHost();
  const initial = { ...initialEditorState(stored, new Map()), ...changes };
  if (!("savedText" in changes)) initial.savedText = initial.templateText;
  const store = new EditorStore(host.client, initial, now);
  return { host, store, state: () => store.getState() };
}
