// A stored record of texts by name (form to path, path to reason). Reading never fails:
// anything but an object of texts is the empty record.

import { is, record, string, type Struct } from "superstruct";

const TextsShape = record(string(), string());

/** A stored object of records by name: the empty map for anything but JSON of that shape. */
export function parseStoredRecords<T>(stored: string | null, shape: Struct<Record<string, T>>): Map<string, T> {
  if (stored === null || stored === "") return new Map();
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return new Map();
  }
  return is(value, shape) ? new Map(Object.entries(value)) : new Map();
}

export const parseStoredTexts = (stored: string | null): Map<string, string> => parseStoredRecords(stored, TextsShape);
