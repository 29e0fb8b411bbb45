// How the raw editor holds a text without changing a byte of it. The editor keeps
// a text as lines and gives it back joined by one separator, and counts each line
// break as one position; these helpers choose the separator and turn a text that
// arrives from elsewhere into one change in the editor's positions.

export type LineSeparator = "\n" | "\r\n";

/**
 * CR LF when every line break of the text is one, else LF. Splitting on the one
 * separator and joining with it gives back any text exactly: a lone CR (or, in a
 * CR LF text, a lone LF) stays a character of its line.
 */
export function lineSeparatorFor(text: string): LineSeparator {
  const count = (part: string) => text.split(part).length - 1;
  const pairs = count("\r\n");
  return pairs > 0 && count("\r") === pairs && count("\n") === pairs ? "\r\n" : "\n";
}

/** The editor's position of a place in the text; the place never splits a separator. */
function positionOf(text: string, offset: number, separator: LineSeparator): number {
  if (separator === "\n") return offset;
  let pairs = 0;
  for (let at = text.indexOf("\r\n"); at !== -1 && at < offset; at = text.indexOf("\r\n", at + 2)) pairs++;
  return offset - pairs;
}

export interface OutsideChange {
  from: number;
  to: number;
  insert: string;
}

/**
 * The smallest change, in the editor's positions, that turns `held` into `next`,
 * so that the caret and the scroll stay where the text did not change. Its ends
 * never fall between a CR and its LF, so the lines are those of `next` read afresh.
 */
export function outsideChange(held: string, next: string, separator: LineSeparator): OutsideChange {
  const shorter = Math.min(held.length, next.length);
  let start = 0;
  while (start < shorter && held.charCodeAt(start) === next.charCodeAt(start)) start++;
  let end = 0;
  while (end < shorter - start && held.charCodeAt(held.length - 1 - end) === next.charCodeAt(next.length - 1 - end)) end++;
  if (separator === "\r\n") {
    while (start > 0 && held[start - 1] === "\r") start--;
    while (end > 0 && held[held.length - end] === "\n") end--;
  }
  return {
    from: positionOf(held, start, separator),
    to: positionOf(held, held.length - end, separator),
    insert: next.slice(start, next.length - end),
  };
}
