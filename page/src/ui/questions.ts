// The questions the editor asks before it does something the user may not want.

/** "unsaved": the working text would be replaced or closed; "otherForm": a save would replace another form's file. */
export type Question = { kind: "unsaved" } | { kind: "otherForm" };
export type Choice = "save" | "discard" | "replace" | "cancel";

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
};
