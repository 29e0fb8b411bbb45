// Which catalogue form a return text was written for. A solver warns when its
// own title is not found in the file's "Title:" line, so the page looks for the
// titles of the folder's templates in that line the same way.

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

const withoutSpace = (title: string) => title.replace(/\s+/g, "");

/**
 * The one title rule, the solvers' own: a form's title, white space ignored, is
 * found inside the file's title. Filled returns add words to the template's
 * title ("- 2025 -- EXAMPLE", a name) and still belong to its form.
 */
export function titleFits(formTitle: string, fileTitle: string): boolean {
  return withoutSpace(fileTitle).includes(withoutSpace(formTitle));
}

/**
 * Of the candidates whose title fits the file's title, the one with the longest
 * title (the most specific); the earliest of equally long ones. Candidates
 * without a title, or with an empty one, fit nothing.
 */
export function bestTitleMatch<T>(fileTitle: string, candidates: Iterable<readonly [T, string | null | undefined]>): T | null {
  let best: T | null = null;
  let bestLength = 0;
  for (const [candidate, title] of candidates) {
    const length = title ? withoutSpace(title).length : 0;
    if (length > bestLength && titleFits(title!, fileTitle)) {
      best = candidate;
      bestLength = length;
    }
  }
  return best;
}

/**
 * Whether the text is written for another form than the one titled
 * `formTitle`, as the solver would warn: true when that title is known and the
 * text's title (or its lack of one) does not hold it.
 */
export function writtenForAnotherForm(text: string, formTitle: string | null | undefined): boolean {
  if (formTitle === null || formTitle === undefined) return false;
  const title = titleOf(text);
  return title === null || !titleFits(formTitle, title);
}

/**
 * Whether a file about to be written over holds another form than the one
 * titled `formTitle`: only a file that names a form by its title line does.
 */
export function holdsAnotherForm(existing: string, formTitle: string | null | undefined): boolean {
  const title = titleOf(existing);
  return title !== null && formTitle !== null && formTitle !== undefined && !titleFits(formTitle, title);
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
  if (matched === null) return `${loaded} Its Title: line names none of the forms Velltax knows, so the form stays ${selected.title}.`;
  if (matched === selected) return loaded;
  return `${loaded} Its title is that of ${matched.title}, so the form is now ${matched.title}.`;
}
