// The questions the editor asks before it does something the user may not want.

import { ANOTHER_FORM_QUESTION } from "../model/formDetection";

/**
 * "unsaved": the working text would be replaced or closed; "otherForm": a save would replace
 * another form's file; "anotherForm": the return's title is not the selected form's;
 * "changedOnDisk": a save would write over a version of the file another program wrote;
 * "restoreKept": the page's process ended unexpectedly with unsaved text, which the host kept.
 */
export type Question =
  | { kind: "unsaved" }
  | { kind: "otherForm" }
  | { kind: "anotherForm" }
  | { kind: "changedOnDisk"; name: string }
  | { kind: "restoreKept" };
export type Choice = "save" | "discard" | "replace" | "compute" | "reload" | "overwrite" | "restore" | "cancel";

interface QuestionText {
  text: string;
  /** The answers in the order shown, the first one drawn as the main one. */
  choices: readonly (readonly [Choice, string])[];
  /** The answer that has the focus when the question appears. */
  focus: Choice;
}

/** The sentence said when a file on disk is no longer the version the page loaded or saved. */
export const changedOnDiskText = (name: string): string => `${name} was changed by another program since you opened it`;

export const QUESTION_TEXTS: Record<Question["kind"], QuestionText> = {
  unsaved: {
    text: "Save your changes before going on?",
    choices: [["save", "Save"], ["discard", "Discard"], ["cancel", "Cancel"]],
    focus: "save",
  },
  otherForm: {
    text: "This file holds a different form: replace it?",
    choices: [["replace", "Replace"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  anotherForm: {
    text: ANOTHER_FORM_QUESTION,
    choices: [["compute", "Compute anyway"], ["cancel", "Cancel"]],
    focus: "compute",
  },
  changedOnDisk: {
    text: "",
    choices: [["reload", "Reload"], ["overwrite", "Overwrite"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  restoreKept: {
    text: "Velltax closed unexpectedly; your unsaved text was kept. Restore it?",
    choices: [["restore", "Restore"], ["discard", "Discard"]],
    focus: "restore",
  },
};

/** The question's sentence, with the file's name where it has one. */
export function questionText(question: Question): string {
  if (question.kind === "changedOnDisk") return `${changedOnDiskText(question.name)}.`;
  return QUESTION_TEXTS[question.kind].text;
}
