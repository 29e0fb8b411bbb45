// The checklist's answers that a return also asks for: the filing status, the names, the
// dependants, and the W-2 wages and withholding on the forms that take them. What they would
// change in the open return is listed first, line by line, so the user sees it before
// anything is written. The other way, what the return already holds answers the questions
// not yet answered.

import { fieldOptions } from "./choices";
import { lineName } from "./lineName";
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

/**
 * The amount lines each form has for the checklist's figures: W-2 wages and federal
 * withholding on the US 1040 (and New York, which starts from federal wages), state wages
 * (W-2 box 16) and state withholding (box 17) on the state forms, and the number of dependants
 * on the forms that ask for it as one number.
 */
export const AMOUNT_LINES: Readonly<Record<string, Readonly<Partial<Record<AmountAnswer, string>>>>> = {
  "us-1040": { estimatedWages: "L1a", estimatedWithholding: "L25a" },
  "ca-540": { stateWages: "L12", stateWithholding: "L71", dependentCount: "L10" },
  "ma-1": { stateWages: "L3", stateWithholding: "L38", dependentCount: "L2b" },
  "nc-d400": { stateWithholding: "L20a" },
  "nj-1040": { stateWages: "L15", stateWithholding: "L55" },
  "ny-it201": { estimatedWages: "L1", stateWithholding: "L72", dependentCount: "L36" },
  "oh-it1040": { stateWithholding: "L14" },
  "or-40": { stateWithholding: "L28", dependentCount: "L6c" },
  "pa-40": { stateWithholding: "L13" },
  "va-760": { stateWithholding: "L19a", dependentCount: "Exemptions_Dependents" },
};

export type AmountAnswer = "estimatedWages" | "estimatedWithholding" | "stateWages" | "stateWithholding" | "dependentCount";

/** A plain amount as the solvers read it ("68,500" and "$68500" as 68500); null for anything else. */
export function plainAmount(answer: string): string | null {
  const cleaned = answer.replace(/[$,\s]/g, "");
  return /^\d+(\.\d{1,2})?$/.test(cleaned) ? cleaned : null;
}

interface Dependant {
  name: NameParts;
  relationship: string;
}

/** The dependants' notes, one a line: "Sam Public, son" or "Sam Public - son"; lines without a full name are passed over. */
export function dependantsOf(notes: string): Dependant[] {
  return notes.split(/\n/).flatMap((line) => {
    const [name, ...rest] = line.split(/,|\s-\s|\(/);
    const parts = nameParts(name ?? "");
    if (parts === null) return [];
    return [{ name: parts, relationship: rest.join(" ").replace(/[()]/g, "").trim() }];
  });
}

/** The lines of the return the answers would change, in the return's order; none when nothing differs. */
export function answerChanges(fields: readonly TemplateField[], answers: WizardAnswers, formId = ""): AnswerChange[] {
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
    wanted.set(`${prefix}_Name:`, [parts.first, parts.last].join(" "));
  }
  dependantsOf(text(answers, "dependentNotes")).forEach(({ name, relationship }, at) => {
    const n = `Dependent${at + 1}`;
    wanted.set(`${n}_First_Name:`, name.first);
    wanted.set(`${n}_Last_Name:`, name.last);
    wanted.set(`${n}_Name:`, `${name.first} ${name.last}`);
    if (relationship !== "") wanted.set(`${n}_Relationship:`, relationship);
  });
  for (const [id, key] of Object.entries(AMOUNT_LINES[formId] ?? {})) {
    const amount = plainAmount(text(answers, id));
    if (amount !== null) wanted.set(key, amount);
  }
  const changes: AnswerChange[] = [];
  const seen = new Set<string>();
  for (const field of fields) {
    const to = wanted.get(field.key);
    // A key is filled once, on its first line, and only where the return's own list of statuses allows the value.
    if (to === undefined || seen.has(field.key)) continue;
    seen.add(field.key);
    if (field.key === "Status" && !(fieldOptions(field) ?? []).includes(to)) continue;
    const isList = field.kind === "amounts" || field.kind === "records";
    // A list that holds entries (a line for each W-2) keeps them: one total written over them would lose them.
    if (isList && field.entries.length > 0) continue;
    if (field.value !== to) changes.push({ field, key: field.key, from: field.value, to });
  }
  return changes;
}

/** "L1a Wages, salaries, tips…: (empty) → 68500", with "(empty)" for a blank value; a line of choices by its key alone. */
export function changeLine(change: AnswerChange): string {
  const shown = (value: string) => (value === "" ? "(empty)" : value);
  const description = fieldOptions(change.field) === null ? change.field.description : "";
  return `${lineName(change.key, description)}: ${shown(change.from)} → ${shown(change.to)}`;
}

/** What the return already holds for the checklist's questions, by question id: for the questions not yet answered. */
export function heldAnswers(fields: readonly TemplateField[], formId = ""): Map<string, string> {
  const first = new Map<string, string>();
  for (const field of fields) if (!first.has(field.key)) first.set(field.key, field.value);
  const held = new Map<string, string>();
  const status = Object.entries(STATUS_WORDS).find(([, word]) => word === first.get("Status"))?.[0];
  if (status !== undefined) held.set("filingStatus", status);
  for (const [prefix, id] of [
    ["Your", "taxpayerName"],
    ["Spouse", "spouseName"],
  ] as const) {
    const name = [first.get(`${prefix}_First_Name:`), first.get(`${prefix}_Initial:`), first.get(`${prefix}_Last_Name:`)]
      .filter((part) => part !== undefined && part !== "")
      .join(" ");
    const whole = name !== "" ? name : (first.get(`${prefix}_Name:`) ?? "");
    if (whole !== "") held.set(id, whole);
  }
  for (const [id, key] of Object.entries(AMOUNT_LINES[formId] ?? {})) {
    const field = fields.find((f) => f.key === key);
    // One amount only: a list of several W-2s has no total of the solver's here to show.
    if (field !== undefined && field.entries.length === 1 && plainAmount(field.entries[0].value) !== null) held.set(id, field.entries[0].value);
  }
  return held;
}
