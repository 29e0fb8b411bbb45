// The questions the editor asks before it does something the user may not want.

import { ANOTHER_FORM_QUESTION } from "../model/formDetection";

/**
 * "unsaved": the working text would be replaced or closed; "otherForm": a save would replace
 * another form's file; "anotherForm": the return's title is not the selected form's;
 * "missingLinks": files the return names are not where the solver will look (each "key: path").
 */
export type Question =
  | { kind: "unsaved" }
  | { kind: "otherForm" }
  | { kind: "anotherForm" }
  | { kind: "missingLinks"; missing: readonly string[] };
export type Choice = "save" | "discard" | "replace" | "compute" | "cancel";

interface QuestionText {
  text: string;
  /** The answers in the order shown, the first one drawn as the main one. */
  choices: readonly (readonly [Choice, string])[];
  /** The answer that has the focus when the question appears. */
  focus: Choice;
}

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
  missingLinks: {
    text: "The solver will not find these files that the return names. Compute anyway?",
    choices: [["compute", "Compute anyway"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
};

/** The lines a question lists under its text. */
export const questionDetails = (question: Question): readonly string[] =>
  question.kind === "missingLinks" ? question.missing : [];
