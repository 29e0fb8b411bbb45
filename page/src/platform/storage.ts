// The page's two stored records in the web view's local storage. Storage that is
// missing or refuses a read or a write (disabled, quota exhausted) must not break
// the page: reads then give the empty record and writes are dropped, so the page
// carries on with the state it holds in memory.

import {
  PREFERENCES_KEY,
  WIZARD_ANSWERS_KEY,
  parsePreferences,
  parseWizardAnswers,
  serializePreferences,
  serializeWizardAnswers,
  type Preferences,
} from "../model/settings";
import type { WizardAnswers } from "../model/progress";
import { FORM_FILES_KEY, parseFormFiles, serializeFormFiles, type FormFiles } from "../model/formFiles";
import { RUN_RECORDS_KEY, parseRunRecords, serializeRunRecords, type RunRecord } from "../model/runRecords";
import { VIEW_MEMORY_KEY, parseViewMemory, serializeViewMemory, type ViewMemory } from "../model/viewMemory";

/** The part of the Web Storage interface the page uses. */
export interface TextStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function localStore(): TextStore | null {
  try {
    // Merely touching localStorage throws when the browser denies it.
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

function readText(store: TextStore | null, key: string): string | null {
  if (store === null) return null;
  try {
    return store.getItem(key);
  } catch {
    return null;
  }
}

function writeText(store: TextStore | null, key: string, text: string): void {
  if (store === null) return;
  try {
    store.setItem(key, text);
  } catch {
    // Dropped on purpose: the page's own state stays the truth for this run.
  }
}

export function readPreferences(store: TextStore | null = localStore()): Preferences {
  return parsePreferences(readText(store, PREFERENCES_KEY));
}

export function writePreferences(p: Required<Preferences>, store: TextStore | null = localStore()): void {
  writeText(store, PREFERENCES_KEY, serializePreferences(p));
}

export function readWizardAnswers(store: TextStore | null = localStore()): WizardAnswers {
  return parseWizardAnswers(readText(store, WIZARD_ANSWERS_KEY));
}

export function writeWizardAnswers(a: WizardAnswers, store: TextStore | null = localStore()): void {
  writeText(store, WIZARD_ANSWERS_KEY, serializeWizardAnswers(a));
}

export function readFormFiles(store: TextStore | null = localStore()): FormFiles {
  return parseFormFiles(readText(store, FORM_FILES_KEY));
}

export function writeFormFiles(files: FormFiles, store: TextStore | null = localStore()): void {
  writeText(store, FORM_FILES_KEY, serializeFormFiles(files));
}

export function readViewMemory(store: TextStore | null = localStore()): ViewMemory {
  return parseViewMemory(readText(store, VIEW_MEMORY_KEY));
}

export function writeViewMemory(memory: ViewMemory, store: TextStore | null = localStore()): void {
  writeText(store, VIEW_MEMORY_KEY, serializeViewMemory(memory));
}

export function readRunRecords(store: TextStore | null = localStore()): Map<string, RunRecord> {
  return parseRunRecords(readText(store, RUN_RECORDS_KEY));
}

export function writeRunRecords(records: ReadonlyMap<string, RunRecord>, store: TextStore | null = localStore()): void {
  writeText(store, RUN_RECORDS_KEY, serializeRunRecords(records));
}
