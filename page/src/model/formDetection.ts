// Which catalogue form a return text was written for. A solver warns when its
// own phrase is not found in the file's "Title:" line, so the page looks for the
// catalogue's phrases in that line the same way.

import { formCatalogue, type FormDefinition } from "./catalogue";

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
 * The one title rule, the solvers' own: a form's phrase, white space ignored, is
 * found inside the file's title. Filled returns add words around it ("- 2025 --
 * EXAMPLE", a name) and still belong to its form.
 */
export function titleFits(phrase: string, fileTitle: string): boolean {
  return withoutSpace(fileTitle).includes(withoutSpace(phrase));
}

/**
 * Of the candidates whose phrase fits the file's title, the one with the longest
 * phrase (the most specific); the earliest of equally long ones. Candidates
 * without a phrase, or with an empty one, fit nothing.
 */
export function bestTitleMatch<T>(fileTitle: string, candidates: Iterable<readonly [T, string | null | undefined]>): T | null {
  let best: T | null = null;
  let bestLength = 0;
  for (const [candidate, phrase] of candidates) {
    const length = phrase ? withoutSpace(phrase).length : 0;
    if (length > bestLength && titleFits(phrase!, fileTitle)) {
      best = candidate;
      bestLength = length;
    }
  }
  return best;
}

/** Form id -> the phrase its solver looks for, for every form of the catalogue. */
export const titlePhrases: ReadonlyMap<string, string> = new Map(formCatalogue.map((form) => [form.id, form.titlePhrase]));

/** The catalogue form whose solver would take a file of this title; null when none would. */
export function formOfTitle(fileTitle: string): FormDefinition | null {
  return bestTitleMatch(
    fileTitle,
    formCatalogue.map((form) => [form, form.titlePhrase] as const),
  );
}

/**
 * Whether the text is written for another form than `form`, as its solver would
 * warn: true when the text's title (or its lack of one) does not hold the form's phrase.
 */
export function writtenForAnotherForm(text: string, form: Pick<FormDefinition, "titlePhrase">): boolean {
  const title = titleOf(text);
  return title === null || !titleFits(form.titlePhrase, title);
}

/**
 * Whether a file about to be written over holds another form than `form`: only
 * a file that names a form by its title line does.
 */
export function holdsAnotherForm(existing: string, form: Pick<FormDefinition, "titlePhrase">): boolean {
  const title = titleOf(existing);
  return title !== null && !titleFits(form.titlePhrase, title);
}

/**
 * The question asked before a form's solver runs on a text whose title lacks its phrase: the
 * form the title names (null for none) and the one whose solver would run.
 */
export function anotherFormQuestion(named: string | null, running: string): string {
  return named === null
    ? `This return was written for another form or another copy of OpenTaxSolver: its Title: line is not that of ${running}, and the ${running} solver will say so.`
    : `This return's Title: line is that of ${named}, not ${running}. The ${running} solver would not read it as a ${running} return.`;
}

/**
 * The notice after loading a file: `matched` is the form whose phrase the file's
 * title holds (null when none), `selected` the form selected before.
 */
export function loadedFileNotice(path: string, title: string | null, matched: { title: string } | null, selected: { title: string }): string {
  const loaded = `Loaded ${path}.`;
  if (title === null) return `${loaded} It has no Title: line, so the form stays ${selected.title}.`;
  if (matched === null) return `${loaded} Its Title: line names none of the forms Velltax knows, so the form stays ${selected.title}.`;
  if (matched === selected) return loaded;
  return `${loaded} Its title is that of ${matched.title}, so the form is now ${matched.title}.`;
}
