// What a solver would refuse in a list's entries, found before it runs: a word of
// an amount list that is no number, a record's date that is not month-day-year, a
// record's description comment missing from its column, and braces that make the
// solver read a note as a value. The words are read here as the solvers read
// them, which differs from the fields' reading in one place: a "{" written right
// after a note's "}", with no white space between, opens no comment, so the
// solver takes "{two}" in "12 { first }{two}" as a word.

import { isAmount } from "./entries";
import { recordColumns } from "./recordColumns";
import type { TemplateField } from "./template";

export interface EntryFlag {
  /** The word the solver stops at, as it would quote it; "" for a missing comment. */
  word: string;
  /** What is wrong, in plain words. */
  message: string;
}

/** A list as the solver reads it: each line's words, and after how many of the list's words each comment stands. */
interface ListReading {
  words: Map<number, string[]>;
  commentsAfter: Set<number>;
}

function isWhiteSpace(char: string): boolean {
  return char.trim() === "";
}

/**
 * The words and comments of lines[from..to] as the solver reads them, by line,
 * starting after the key on the first line and stopping at the list's ";".
 */
function readLines(lines: readonly string[], field: TemplateField, to: number): ListReading {
  const reading: ListReading = { words: new Map(), commentsAfter: new Set() };
  let count = 0;
  let inComment = false;
  for (let index = field.lineIndex; index <= to && index < lines.length; index++) {
    const line = lines[index].replace(/\r$/, "");
    const words: string[] = [];
    reading.words.set(index, words);
    let at = index === field.lineIndex ? field.prefix.length + field.key.length : 0;
    // A comment closed right here: a "{" that follows opens none.
    let justClosed = false;
    while (at < line.length) {
      const char = line[at];
      if (inComment) {
        if (char === "}") {
          inComment = false;
          justClosed = true;
        }
        at++;
        continue;
      }
      if (char === ";") return reading;
      if (isWhiteSpace(char)) {
        justClosed = false;
        at++;
        continue;
      }
      if (char === "{" && !justClosed) {
        inComment = true;
        reading.commentsAfter.add(count);
        at++;
        continue;
      }
      // A word: up to white space, a ";", or a "{" that it does not start with.
      const start = at;
      at++;
      while (at < line.length && !isWhiteSpace(line[at]) && line[at] !== ";" && line[at] !== "{") at++;
      words.push(line.slice(start, at));
      count++;
      justClosed = false;
    }
  }
  return reading;
}

const DATE = /^(\d{1,2})[-/](\d{1,2})[-/](\d{2}|\d{4})$/;
const DATE_WORDS = new Set(["various", "various-short", "various-long", "inherited"]);

/** A record date as the solvers take it: month-day-year ("3-14-25", "3/14/2025"), or one of their date words. */
export function isRecordDate(word: string): boolean {
  if (DATE_WORDS.has(word.toLowerCase())) return true;
  const match = DATE.exec(word);
  if (match === null) return false;
  const month = Number(match[1]);
  const day = Number(match[2]);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

function braceFlag(word: string): EntryFlag | null {
  if (word.startsWith("{")) {
    return { word, message: `The solver reads "${word}" as a value, not a note: put a space before its "{".` };
  }
  if (word.includes("}")) {
    return { word, message: `The solver reads "${word}" as a value: its "}" closes no note.` };
  }
  return null;
}

function notANumber(word: string): EntryFlag {
  return braceFlag(word) ?? { word, message: `"${word}" is not a number, so the solver stops here.` };
}

/**
 * For each entry of a list field, in order, the first thing in it that the solver
 * would refuse, or null. `lines` is the text the field was read from, split at "\n".
 */
export function entryFlags(lines: readonly string[], field: TemplateField): (EntryFlag | null)[] {
  const entries = field.entries;
  if ((field.kind !== "amounts" && field.kind !== "records") || entries.length === 0) return entries.map(() => null);
  const reading = readLines(lines, field, entries[entries.length - 1].lineIndex);
  const columns = field.kind === "records" ? recordColumns(field.description) : null;
  const width = columns?.words.length ?? 0;
  let seen = 0;
  return entries.map((entry) => {
    const words = reading.words.get(entry.lineIndex) ?? [];
    let flag: EntryFlag | null = null;
    if (field.kind === "amounts") {
      const bad = words.find((word) => !isAmount(word));
      if (bad !== undefined) flag = notANumber(bad);
    } else {
      words.forEach((word, index) => {
        if (flag !== null) return;
        const brace = braceFlag(word);
        if (brace !== null) {
          flag = brace;
          return;
        }
        if (columns === null || word === "~") return;
        const column = columns.words[(seen + index) % width];
        if (/date/i.test(column) && !isRecordDate(word)) {
          flag = { word, message: `"${word}" is not a date written month-day-year (such as 3-14-25), so the solver stops here.` };
        } else if (column.startsWith("$") && !isAmount(word)) {
          flag = notANumber(word);
        }
      });
      const comment = columns?.comment ?? null;
      if (flag === null && comment !== null) {
        // Where a record's comment column falls before one of this line's words, a comment must stand there.
        for (let index = 0; index < words.length && flag === null; index++) {
          if ((seen + index) % width !== comment.before || reading.commentsAfter.has(seen + index)) continue;
          flag = {
            word: "",
            message: `This record's ${comment.name} is missing: the solver needs it as a note in column (${comment.letter}), before "${words[index]}".`,
          };
        }
      }
    }
    seen += words.length;
    return flag;
  });
}
