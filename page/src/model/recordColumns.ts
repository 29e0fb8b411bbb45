// The columns of a record list, read from its "Enter for each: ..." line: the words
// each record holds, and the one column, if any, that the solvers read as a comment
// in its place among them (a description such as "Description, DateIn, DateOut").

import { columnHint } from "./entries";

export interface CommentColumn {
  /** The column's name as the hint writes it ("Description"). */
  name: string;
  /** The column's letter as the forms and the solvers name it: "a" for the first. */
  letter: string;
  /** How many word columns stand before it in a record. */
  before: number;
}

export interface RecordColumns {
  /** The names of the columns that hold words, in order. */
  words: string[];
  comment: CommentColumn | null;
}

// A column name is at most a couple of words ("$Cost Date"); a longer item is the sentence after the list.
const MAX_ITEM_WORDS = 2;
const DESCRIPTION = /^desc/i;
// "$Cost", "Date_sold", "Code": an amount's "$" or a capital first, no sentence's punctuation.
const COLUMN_NAME = /^[$A-Z][\w$]*$/;

/** The record columns a list's description names, or null when it names none. */
export function recordColumns(description: string): RecordColumns | null {
  const hint = columnHint(description);
  if (hint === "") return null;
  const colon = hint.indexOf(":");
  const list = colon < 0 ? hint.replace(/^enter for each\s*/i, "") : hint.slice(colon + 1);
  const words: string[] = [];
  let comment: CommentColumn | null = null;
  const items = list.split(",");
  for (let index = 0; index < items.length; index++) {
    let names = items[index].trim().split(/\s+/).filter((name) => name !== "");
    // A description joins its comment's lines, so the list's last item runs on into the next
    // line's sentence ("Code $Adjustment Costs as negative amounts"): its first words are still
    // columns while they are written as column names are, and the list ends there.
    const runsOn = names.length > MAX_ITEM_WORDS && words.length > 0;
    if (runsOn) {
      const lead = names.slice(0, MAX_ITEM_WORDS);
      const sentence = lead.findIndex((name) => !COLUMN_NAME.test(name));
      names = sentence < 0 ? lead : lead.slice(0, sentence);
    }
    if (names.length === 0 || names.length > MAX_ITEM_WORDS) break;
    if (comment === null && names.length === 1 && DESCRIPTION.test(names[0])) {
      comment = { name: names[0], letter: String.fromCharCode(97 + Math.min(index, 25)), before: words.length };
    } else {
      words.push(...names);
    }
    if (runsOn) break;
  }
  return words.length === 0 ? null : { words, comment };
}
