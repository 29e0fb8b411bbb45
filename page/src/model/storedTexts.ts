// A stored record of texts by name (form to path, path to reason). Reading never fails:
// anything but an object of texts is the empty record.

import { is, record, string } from "superstruct";

const TextsShape = record(string(), string());

export function parseStoredTexts(stored: string | null): Map<string, string> {
  if (stored === null || stored === "") return new Map();
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return new Map();
  }
  return is(value, TextsShape) ? new Map(Object.entries(value)) : new Map();
}
