// Which form a return file is for, as its first line names it. Solvers compare
// that line with their own title, so a file whose title differs holds another form.

/** The title after "Title:" on the first line, or null when the first line is no title line. */
export function titleOf(text: string): string | null {
  const end = text.indexOf("\n");
  const first = (end < 0 ? text : text.slice(0, end)).replace(/^\uFEFF/, "").replace(/\r$/, "");
  return first.startsWith("Title:") ? first.slice("Title:".length).trim() : null;
}

/** Whether `existing` names a form by its title line and that title is not the one of `working`. */
export function holdsOtherForm(existing: string, working: string): boolean {
  const title = titleOf(existing);
  return title !== null && title !== titleOf(working);
}
