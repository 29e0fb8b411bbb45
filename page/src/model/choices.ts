// The choices a field offers, read from its value and comments, which choice a
// written value stands for, and how a picked choice is written.

import type { TemplateField } from "./templateField";

const YES_NO: readonly string[] = ["Yes", "No"];
const YES_NO_NA: readonly string[] = ["Yes", "No", "n/a"];
const ANSWER_LIST = /\(answer:([^)]*)\)/i;
const SINGLE_WORD = /^\S+$/;
const ELLIPSIS = /^\.+$/;
const NUMBER = /^[-+]?\$?[\d,]*\.?\d+%?$/;
const YES_NO_WORD = /^(?:y|n|yes|no)$/i;
// Word lines under "Check all applicable boxes" and the like take Y or N.
const CHECK_BOXES = /\bcheck\b.*\bbox(?:es)?\b/i;
// A comment that spells the answers as letters: "Y/N", "(answer: Y, N)", "Y or N".
const LETTERS = /(?:^|[^A-Za-z])[Yy](?:\s*[/,]\s*|\s+or\s+)[Nn](?![A-Za-z])/;

function isYesNo(field: TemplateField, checkBox: boolean): boolean {
  if (checkBox && field.kind === "word") return true;
  const joined = `${field.value} ${field.comment}`.toLowerCase();
  if (joined.includes("yes") && joined.includes("no")) return true;
  if (field.kind !== "word") return false;
  return YES_NO_WORD.test(field.value) || CHECK_BOXES.test(field.description);
}

/**
 * The choices of a field, or null for free text: "Yes" and "No" (and "n/a" where the
 * comment offers it) when its value and comment hold "yes" and "no" anywhere (also
 * inside other words, "no" in "nonresident"), or when it is a one-word line holding a
 * yes/no answer or standing under "Check all applicable boxes"; else the words of an
 * "(answer: a, b, c)" in its description after the blank entry ""; else, for a one-word
 * field, a description that is only comma-separated single words that are not all
 * numbers (filing status; "4300, 8550" are amounts the comment mentions, not answers).
 * `checkBox`: the field is one of the lines below a check-box comment (checkBoxLines).
 */
export function fieldOptions(field: TemplateField, checkBox = false): string[] | null {
  if (isYesNo(field, checkBox)) {
    return (`${field.value} ${field.comment}`.toLowerCase().includes("n/a") ? YES_NO_NA : YES_NO).slice();
  }
  const answers = ANSWER_LIST.exec(field.description);
  if (answers !== null) return listed(answers[1], true);
  if (field.kind === "word") return listed(field.description, false);
  return null;
}

// Two or more comma-separated single words; an ellipsis only says the list goes on.
function listed(text: string, numbers: boolean): string[] | null {
  const words = text.split(",").map((word) => word.trim());
  if (words.length < 2 || !words.every((word) => SINGLE_WORD.test(word))) return null;
  const choices = words.filter((word) => !ELLIPSIS.test(word));
  if (choices.length < 2 || (!numbers && choices.every((word) => NUMBER.test(word)))) return null;
  return ["", ...choices];
}

/** The choice a written value stands for, in any letter case ("no" and "N" are "No"); null when it is none of them. */
export function shownChoice(options: readonly string[], value: string): string | null {
  if (options.includes(value)) return value;
  const lower = value.toLowerCase();
  if (options.includes("Yes") && (lower === "y" || lower === "n")) return lower === "y" ? "Yes" : "No";
  return options.find((option) => option.toLowerCase() === lower) ?? null;
}

/**
 * What picking `choice` writes: a yes/no answer in the spelling the field already
 * uses (its value's, else its comment's letters, else the letters check boxes take,
 * else "Yes"/"No"), in its value's letter case; any other choice as it is.
 */
export function writtenChoice(field: TemplateField, choice: string, checkBox = false): string {
  if (choice !== "Yes" && choice !== "No") return choice;
  const value = field.value;
  const letter = choice[0];
  if (/^[yn]$/i.test(value)) return value === value.toLowerCase() ? letter.toLowerCase() : letter;
  if (/^(?:yes|no)$/i.test(value)) {
    if (value === value.toLowerCase()) return choice.toLowerCase();
    if (value === value.toUpperCase()) return choice.toUpperCase();
    return choice;
  }
  if (LETTERS.test(field.comment) || (field.kind === "word" && (checkBox || CHECK_BOXES.test(field.description)))) return letter;
  return choice;
}

/**
 * The ids of the one-word lines that a check-box comment ("Check all applicable boxes")
 * stands over: the line it describes and the word lines right below it, one per line,
 * up to a line with a description of its own or of another kind.
 */
export function checkBoxLines(fields: readonly TemplateField[]): Set<string> {
  const ids = new Set<string>();
  let previous: TemplateField | null = null;
  for (const field of fields) {
    const continues =
      previous !== null && ids.has(previous.id) && field.kind === "word" && field.description === "" && field.lineIndex === previous.lineIndex + 1;
    if (continues || (field.kind === "word" && CHECK_BOXES.test(field.description))) ids.add(field.id);
    previous = field;
  }
  return ids;
}
