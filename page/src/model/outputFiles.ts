// State forms read the federal return's results from its output file, named on
// a text line relative to the folder the solver runs in. These rules find such
// lines and the output file to suggest for them.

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
 * Whether a value line's description says it names another form's output file.
 * Such a line holds one name, written as a text line ("Key:") or a one-word value.
 */
export function namesOutputFile(field: { comment: string; suffix: string; description?: string }): boolean {
  if (field.suffix.trimStart().startsWith(";")) return false;
  const about = `${field.description ?? ""} ${field.comment}`.toLowerCase();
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
