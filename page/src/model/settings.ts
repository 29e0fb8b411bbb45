// The two records the page keeps between runs, as JSON texts. Reading is strict:
// anything that does not fit the record's shape as a whole yields the empty
// record, and the page then starts from its defaults.

import type { Answer, WizardAnswers } from "./progress";

export const PREFERENCES_KEY = "velltax.preferences.v1";
export const WIZARD_ANSWERS_KEY = "velltax.taxWizardAnswers.v1";

export interface Preferences {
  otsRoot?: string;
  selectedFormId?: string;
  savePath?: string;
  loadPath?: string;
}

const PREFERENCE_MEMBERS: ReadonlySet<string> = new Set(["otsRoot", "selectedFormId", "savePath", "loadPath"]);

function parseObject(stored: string | null): Record<string, unknown> | null {
  if (stored === null || stored === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  return value as Record<string, unknown>;
}

function isAnswerValue(value: unknown): boolean {
  if (typeof value === "string" || typeof value === "boolean") return true;
  return Array.isArray(value) && value.every((entry) => typeof entry === "string");
}

export function parsePreferences(stored: string | null): Preferences {
  const record = parseObject(stored);
  if (record === null) return {};
  const entries = Object.entries(record);
  for (const [name, value] of entries) {
    if (!PREFERENCE_MEMBERS.has(name) || typeof value !== "string") return {};
  }
  return Object.fromEntries(entries) as Preferences;
}

/**
 * The member names at the top level of a JSON object text, in the order written
 * (a repeated name where it first appears, as JSON.parse places it). The parsed
 * object cannot tell: it lists names that look like whole numbers first.
 */
function memberNamesInOrder(text: string): string[] {
  const names: string[] = [];
  let depth = 0;
  let atName = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      let end = i + 1;
      while (text[end] !== '"') end += text[end] === "\\" ? 2 : 1;
      if (atName) names.push(JSON.parse(text.slice(i, end + 1)) as string);
      atName = false;
      i = end;
    } else if (c === "{" || c === "[") {
      depth++;
      atName = c === "{" && depth === 1;
    } else if (c === "}" || c === "]") {
      depth--;
    } else if (c === ",") {
      atName = depth === 1;
    }
  }
  return names;
}

export function parseWizardAnswers(stored: string | null): WizardAnswers {
  const record = parseObject(stored);
  if (record === null) return new Map();
  for (const value of Object.values(record)) {
    if (!isAnswerValue(value)) return new Map();
  }
  const answers = new Map<string, Answer>();
  // The text parsed as a JSON object, so it is well formed for the scan.
  for (const name of memberNamesInOrder(stored!)) {
    if (answers.has(name)) continue;
    const value = Object.getOwnPropertyDescriptor(record, name)!.value as Answer;
    answers.set(name, Array.isArray(value) ? value.slice() : value);
  }
  return answers;
}

/** Always all four members, in a fixed order, as compact JSON. */
export function serializePreferences(p: Required<Preferences>): string {
  return JSON.stringify({
    otsRoot: p.otsRoot,
    selectedFormId: p.selectedFormId,
    savePath: p.savePath,
    loadPath: p.loadPath,
  });
}

/** Members in the order the map holds them, which is the order they were first set. */
export function serializeWizardAnswers(a: WizardAnswers): string {
  const members = [...a].map(([name, value]) => `${JSON.stringify(name)}:${JSON.stringify(value)}`);
  return `{${members.join(",")}}`;
}
