// The two records the page keeps between runs, as JSON texts. Reading is strict:
// anything that does not fit the record's shape as a whole yields the empty
// record, and the page then starts from its defaults.

import type { WizardAnswers } from "./progress";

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

export function parseWizardAnswers(stored: string | null): WizardAnswers {
  const record = parseObject(stored);
  if (record === null) return {};
  const entries = Object.entries(record);
  for (const [, value] of entries) {
    if (!isAnswerValue(value)) return {};
  }
  // fromEntries keeps a member named "__proto__" as data instead of a prototype.
  return Object.fromEntries(
    entries.map(([name, value]) => [name, Array.isArray(value) ? value.slice() : value]),
  ) as WizardAnswers;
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
  return JSON.stringify(a);
}
