// State forms read the federal return's results from its output file, named on
// a text line relative to the folder the solver runs in. These rules find such
// lines and the output file to suggest for them.

import type { TemplateField } from "./template";

/** The folder part of a path as the host takes it ("." for a bare name). */
export function folderOf(path: string): string {
  const slash = path.lastIndexOf("/");
  if (slash < 0) return ".";
  return slash === 0 ? "/" : path.slice(0, slash);
}

/** The output file a solver writes for an input file name: the stem (up to the last dot) + "_out.txt". */
export function outputFileName(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot <= 0 ? name : name.slice(0, dot)) + "_out.txt";
}

/**
 * Whether a field's description (its own comment, else the comment lines above
 * it) says it names another form's output file. Such a field holds one name,
 * written as a text line ("Key:") or a one-word value; a list never does.
 */
export function namesOutputFile(field: Pick<TemplateField, "kind" | "description">): boolean {
  if (field.kind !== "word" && field.kind !== "text") return false;
  const about = field.description.toLowerCase();
  return about.includes("output file") || /file-?name.*output/.test(about);
}

// Federal return outputs as the catalogue's default names give them, and as users name them.
const FEDERAL = /^us_?1040(?![a-z_]*sched)/i;
const STATE_PREFIX = /^(ca|ma|nc|nj|ny|oh|or|pa|va)[_ -]/i;

/** The federal return's output among the names, leaving out the return's own output; null when none fits. */
export function federalOutputSuggestion(names: readonly string[], ownFileName: string): string | null {
  const own = outputFileName(ownFileName);
  const others = names.filter((name) => name !== own);
  return others.find((name) => FEDERAL.test(name)) ?? others.find((name) => /1040/.test(name) && !/sched/i.test(name) && !STATE_PREFIX.test(name)) ?? null;
}
