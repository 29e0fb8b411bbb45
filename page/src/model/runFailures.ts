// The reasons of the forms whose last run failed, by file path, kept between runs of
// the program so that the Return view still says "Failed" after a restart. Reading
// never fails: a record of another shape is the empty one.

import { parseStoredTexts } from "./storedTexts";

export const RUN_FAILURES_KEY = "velltax.runFailures.v1";

// Enough for every form of a few returns; the oldest go first.
const KEPT = 200;

export function parseRunFailures(stored: string | null): Map<string, string> {
  return parseStoredTexts(stored);
}

export function serializeRunFailures(failures: ReadonlyMap<string, string>): string {
  return JSON.stringify(Object.fromEntries([...failures].slice(-KEPT)));
}
