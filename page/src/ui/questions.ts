// The questions the editor asks before it does something the user may not want.

/** "unsaved": the working text would be replaced or closed; "otherForm": a save would replace another form's file. */
export type Question = { kind: "unsaved" } | { kind: "otherForm" };
export type Choice = "save" | "discard" | "replace" | "cancel";

interface QuestionText {
  text: string;
  /** The answers in the order shown; the first one has the focus at first. */
  choices: readonly (readonly [Choice, string])[];
}

export const QUESTION_TEXTS: Record<Question["kind"], QuestionText> = {
  unsaved: {
    text: "Save your changes before going on?",
    choices: [["save", "Save"], ["discard", "Discard"], ["cancel", "Cancel"]],
  },
  otherForm: {
    text: "This file holds a different form: replace it?",
    choices: [["cancel", "Cancel"], ["replace", "Replace"]],
  },
};
