// How the open return is named where people look (the window title, the questions about
// it) and where its file stands: the chooser's start, and OpenTaxSolver's own files.

import type { FormDefinition } from "./catalogue";

/** The last part of a path; the path itself when it has none. */
export function baseName(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const name = trimmed.slice(trimmed.lastIndexOf("/") + 1);
  return name === "" ? path : name;
}

/** The return's name for the window title: its file's name, or the form's title before it has a file. */
export function returnTitle(filePath: string, form: Pick<FormDefinition, "title">): string {
  return filePath === "" ? form.title : baseName(filePath);
}

/** The return as a question names it: its file, or the new return of the form. */
export function returnSubject(filePath: string, form: Pick<FormDefinition, "title">): string {
  return filePath === "" ? `the new ${form.title} return` : baseName(filePath);
}

/** The folder that holds the form's blank template, inside an OpenTaxSolver folder. */
export function templateFolder(root: string, form: Pick<FormDefinition, "templatePath">): string {
  const slash = form.templatePath.lastIndexOf("/");
  return `${root.replace(/\/+$/, "")}/${slash < 0 ? "" : form.templatePath.slice(0, slash + 1)}`;
}

/**
 * Whether a path lies in the templates folder of the OpenTaxSolver folder at `root`: the
 * blank templates and examples people start from. Paths are compared as written, with
 * repeated and "./" separators read as one, the way the host reads them.
 */
export function isOtsTemplateFile(path: string, root: string): boolean {
  if (root.trim() === "") return false;
  const tidy = (p: string) => p.trim().replace(/\/(\.\/)+/g, "/").replace(/\/{2,}/g, "/");
  const folder = `${tidy(root).replace(/\/+$/, "")}/tax_form_files/`;
  return tidy(path).startsWith(folder);
}

/**
 * Whether a file of a return's folder is one of OpenTaxSolver's starting points rather than a
 * form of the return: a file named as its blank templates are, or, inside its templates folder
 * (where it keeps a form's template, examples and returns side by side), any file but the one
 * open. `otsFolders` are the OpenTaxSolver folder as typed and as found.
 */
export function isStartingPoint(path: string, openPath: string, otsFolders: readonly string[]): boolean {
  if (path === openPath) return false;
  if (/_template\.txt$/i.test(baseName(path))) return true;
  return otsFolders.some((root) => isOtsTemplateFile(path, root));
}

/**
 * What became of a save of a file cut short, as the read that found it tells: finished, or set
 * aside (the file had been changed since, or the save's record was damaged) with the text it was
 * saving kept at `keptAs`.
 */
export type UnfinishedSave = "completed" | { keptAs: string };

/** The banner's words for a save of `path` found cut short when the file was read again. */
export function unfinishedSaveText(path: string, outcome: UnfinishedSave): string {
  return outcome === "completed"
    ? `The last save of ${path} was cut short; Velltax has now finished it.`
    : `The last save of ${path} was cut short and could not be finished: the file was changed by another program since, or the save's record is damaged. The file is shown as it is now; the text that save was writing is kept in ${outcome.keptAs}.`;
}
