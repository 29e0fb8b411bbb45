// What the page keeps of each form's last run, by file path, between runs of the program:
// the digest of the text it ran on, its reason when it failed, and the digest of each other
// form's output it read. A failure holds only while the file still holds that text; a form
// is out of date only when an output it read now holds something else. Reading never
// fails: a record of another shape is the empty one.

import { object, record, string } from "superstruct";
import { parseStoredRecords } from "./storedTexts";

export const RUN_RECORDS_KEY = "velltax.runRecords.v1";

export interface RunRecord {
  /** Digest of the text the run ran on. */
  text: string;
  /** The solver's reason when the run failed; "" for a good run. */
  failure: string;
  /** Digest of each output of another form it read, by that output's full path. */
  read: Record<string, string>;
}

const RecordsShape = record(string(), object({ text: string(), failure: string(), read: record(string(), string()) }));

// Enough for every form of a few returns; the oldest go first.
const KEPT = 200;

export const parseRunRecords = (stored: string | null): Map<string, RunRecord> => parseStoredRecords(stored, RecordsShape);

export function serializeRunRecords(records: ReadonlyMap<string, RunRecord>): string {
  return JSON.stringify(Object.fromEntries([...records].slice(-KEPT)));
}

/** A short digest of a text, to tell whether a file still holds what it held: two 32-bit hashes of its UTF-16 code units. */
export function textDigest(text: string): string {
  let h1 = 0xdeadbeef ^ text.length;
  let h2 = 0x41c6ce57 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (h2 >>> 0).toString(16).padStart(8, "0") + (h1 >>> 0).toString(16).padStart(8, "0");
}
