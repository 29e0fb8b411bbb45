// The choices a field offers, read from its value and comments, and which choice
// a written value stands for.

import type { TemplateField } from "./template";

const CHOICES_WITH_NA: readonly string[] = ["", "Yes", "No", "n/a", "Y", "N"];
const CHOICES: readonly string[] = ["", "Yes", "No", "Y", "N"];
const ANSWER_LIST = /\(answer:([^)]*)\)/i;
const SINGLE_WORD = /^\S+$/;
const ELLIPSIS = /^\.+$/;

/**
 * The choices of a field ("" is the blank entry, always first), or null for free text:
 * yes/no when its value and comment hold "yes" and "no" anywhere (also inside other
 * words, "no" in "nonresident"); the words of an "(answer: a, b, c)" in its
 * description; or, for a one-word field, a description that is only comma-separated
 * single words (filing status).
 */
export function fieldOptions(field: TemplateField): string[] | null {
  const joined = `${field.value} ${field.comment}`.toLowerCase();
  if (joined.includes("yes") && joined.includes("no")) {
    return (joined.includes("n/a") ? CHOICES_WITH_NA : CHOICES).slice();
  }
  const answers = ANSWER_LIST.exec(field.description);
  if (answers !== null) return listed(answers[1]);
  if (field.kind === "word") return listed(field.description);
  return null;
}

// Two or more comma-separated single words; an ellipsis only says the list goes on.
function listed(text: string): string[] | null {
  const words = text.split(",").map((word) => word.trim());
  if (words.length < 2 || !words.every((word) => SINGLE_WORD.test(word))) return null;
  const choices = words.filter((word) => !ELLIPSIS.test(word));
  return choices.length < 2 ? null : ["", ...choices];
}

/** The choice a written value stands for, in any letter case ("no" is "No"); null when it is none of them. */
export function shownChoice(options: readonly string[], value: string): string | null {
  if (options.includes(value)) return value;
  const lower = value.toLowerCase();
  return options.find((option) => option.toLowerCase() === lower) ?? null;
}
