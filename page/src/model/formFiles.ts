// The file each form was last loaded from or saved to, kept between runs so a
// form reopens its own return and never another form's.

import { parseStoredTexts } from "./storedTexts";

export const FORM_FILES_KEY = "velltax.formFiles.v1";

/** Form id to path, in the order the forms were first given a file. */
export type FormFiles = ReadonlyMap<string, string>;

/** Reading never fails: anything but an object of texts is the empty record. */
export function parseFormFiles(stored: string | null): FormFiles {
  return parseStoredTexts(stored);
}

export function serializeFormFiles(files: FormFiles): string {
  return JSON.stringify(Object.fromEntries(files));
}

/** The record with `path` as the file of form `id`. */
export function rememberFile(files: FormFiles, id: string, path: string): FormFiles {
  return files.get(id) === path ? files : new Map(files).set(id, path);
}
