// The checklist's answers that a return also asks for: the filing status and the names.
// What they would change in the open return is listed first, line by line, so the
// user sees it before anything is written.

import { fieldOptions } from "./choices";
import type { WizardAnswers } from "./progress";
import type { TemplateField } from "./template";

export interface AnswerChange {
  field: TemplateField;
  /** The line's key as the return writes it. */
  key: string;
  from: string;
  to: string;
}

/** The checklist's filing statuses, as the solvers' Status line spells them. */
const STATUS_WORDS: Record<string, string> = {
  Single: "Single",
  "Married filing jointly": "Married/Joint",
  "Married filing separately": "Married/Sep",
  "Head of household": "Head_of_House",
  "Qualifying surviving spouse": "Widow(er)",
};

interface NameParts {
  first: string;
  initial: string;
  last: string;
}

/**
 * "Jane Q. Public" as first name, initial and last name; null for a name of one word, which
 * could be either. The words between the first and the last give the initial.
 */
export function nameParts(name: string): NameParts | null {
  const words = name.trim().split(/\s+/).filter((word) => word !== "");
  if (words.length < 2) return null;
  const middle = words.slice(1, -1);
  const initial = middle.length > 0 ? middle[0].replace(/[^\p{L}]/gu, "").slice(0, 1).toUpperCase() : "";
  return { first: words[0], initial, last: words[words.length - 1] };
}

const text = (answers: WizardAnswers, id: string): string => {
  const answer = answers.get(id);
  return typeof answer === "string" ? answer.trim() : "";
};

/** The lines of the return the answers would change, in the return's order; none when nothing differs. */
export function answerChanges(fields: readonly TemplateField[], answers: WizardAnswers): AnswerChange[] {
  const wanted = new Map<string, string>();
  const status = STATUS_WORDS[text(answers, "filingStatus")];
  if (status !== undefined) wanted.set("Status", status);
  for (const [prefix, id] of [
    ["Your", "taxpayerName"],
    ["Spouse", "spouseName"],
  ] as const) {
    const parts = nameParts(text(answers, id));
    if (parts === null) continue;
    wanted.set(`${prefix}_First_Name:`, parts.first);
    wanted.set(`${prefix}_Last_Name:`, parts.last);
    // An initial is written only where one was given: a blank one leaves the line as it is.
    if (parts.initial !== "") wanted.set(`${prefix}_Initial:`, parts.initial);
  }
  const changes: AnswerChange[] = [];
  const seen = new Set<string>();
  for (const field of fields) {
    const to = wanted.get(field.key);
    // A key is filled once, on its first line, and only where the return's own list of statuses allows the value.
    if (to === undefined || seen.has(field.key)) continue;
    seen.add(field.key);
    if (field.key === "Status" && !(fieldOptions(field) ?? []).includes(to)) continue;
    if (field.value !== to) changes.push({ field, key: field.key, from: field.value, to });
  }
  return changes;
}

/** "Status: Single → Married/Joint", with "(empty)" for a blank value. */
export function changeLine(change: AnswerChange): string {
  const shown = (value: string) => (value === "" ? "(empty)" : value);
  return `${change.key.replace(/:$/, "")}: ${shown(change.from)} → ${shown(change.to)}`;
}
