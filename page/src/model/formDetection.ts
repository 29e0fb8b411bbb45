// Which catalogue form a return text was written for. Solvers compare the
// file's "Title:" line with their own title and warn when they differ, so the
// page compares the same line with the templates of the folder in use.

/**
 * The title a text's "Title:" line gives, with comments left out and every run
 * of white space made one space; null when the first line that holds anything
 * is no "Title:" line.
 */
export function titleOf(text: string): string | null {
  const start = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (const line of text.slice(start).split("\n")) {
    const trimmed = line.trim();
    if (trimmed === "") continue;
    if (!trimmed.startsWith("Title:")) return null;
    return trimmed.slice("Title:".length).replace(/\{[^}]*\}?/g, " ").replace(/\s+/g, " ").trim();
  }
  return null;
}

/**
 * Whether the text is written for another form than the template's: true when
 * the template's title is known and the text's title (or its lack of one)
 * differs from it.
 */
export function writtenForAnotherForm(text: string, templateTitle: string | null | undefined): boolean {
  if (templateTitle === null || templateTitle === undefined) return false;
  return titleOf(text) !== templateTitle;
}

/** The question asked before computing a text written for another form. */
export const ANOTHER_FORM_QUESTION =
  "This return was written for another form or another copy of OpenTaxSolver: compute anyway?";

/**
 * The notice after loading a file: `matched` is the form whose template has the
 * file's title (null when none has), `selected` the form selected before.
 */
export function loadedFileNotice(path: string, title: string | null, matched: { title: string } | null, selected: { title: string }): string {
  const loaded = `Loaded ${path}.`;
  if (title === null) return `${loaded} It has no Title: line, so the form stays ${selected.title}.`;
  if (matched === null) return `${loaded} Its title matches no form in this OpenTaxSolver folder, so the form stays ${selected.title}.`;
  if (matched === selected) return loaded;
  return `${loaded} Its title is that of ${matched.title}, so the form is now ${matched.title}.`;
}
