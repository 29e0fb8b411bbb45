// The questions the editor asks before it does something the user may not want.

import { anotherFormQuestion } from "../model/formDetection";

/**
 * "unsaved": the working text would be replaced or closed; "otherForm": a save would replace
 * another form's file; "anotherForm": the return's title lacks the phrase of the form whose
 * solver would run (`running`), and is that of the form `named`, if any; "otsFileRun": Compute tax would
 * write over a template or example in the OpenTaxSolver folder and leave its output there;
 * "missingLinks": files the return names are not where the solver will look (each "key: path");
 * "otsFile": a save would replace a template or example in the OpenTaxSolver folder;
 * "changedOnDisk": a save would write over a version of the file another program wrote;
 * "restoreKept": the page's process ended unexpectedly with unsaved text, which the host kept;
 * "useAnswers": the checklist's answers would change these lines of the return (each "key: old → new").
 */
export type Question =
  | { kind: "unsaved"; subject?: string }
  | { kind: "otherForm"; subject?: string }
  | { kind: "anotherForm"; named: string | null; running: string }
  | { kind: "otsFileRun"; subject: string }
  | { kind: "missingLinks"; missing: readonly string[] }
  | { kind: "otsFile"; subject: string }
  | { kind: "changedOnDisk"; name: string }
  | { kind: "restoreKept" }
  | { kind: "useAnswers"; lines: readonly string[] };
export type Choice = "save" | "discard" | "replace" | "compute" | "saveAs" | "reload" | "overwrite" | "restore" | "fill" | "cancel";

interface QuestionText {
  text: string;
  /** The answers in the order shown, the first one drawn as the main one. */
  choices: readonly (readonly [Choice, string])[];
  /** The answer that has the focus when the question appears. */
  focus: Choice;
  /** The text naming the file the question is about, when the question names one. */
  about?: (subject: string) => string;
}

/** The sentence said when a file on disk is no longer the version the page loaded or saved. */
export const changedOnDiskText = (name: string): string => `${name} was changed by another program since you opened it`;

export const QUESTION_TEXTS: Record<Question["kind"], QuestionText> = {
  unsaved: {
    text: "Save your changes before going on?",
    about: (subject) => `Save your changes to ${subject} before going on?`,
    choices: [["save", "Save"], ["discard", "Discard"], ["cancel", "Cancel"]],
    focus: "save",
  },
  otherForm: {
    text: "This file holds a different form: replace it?",
    about: (subject) => `${subject} holds a different form: replace it?`,
    choices: [["replace", "Replace"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  otsFile: {
    text: "This file is one of OpenTaxSolver's own blank starting points. Save your return as a file of your own?",
    about: (subject) =>
      `${subject} is one of OpenTaxSolver's own files, a blank starting point. Save your return as a file of your own?`,
    choices: [["saveAs", "Save as"], ["replace", "Replace it"], ["cancel", "Cancel"]],
    focus: "saveAs",
  },
  anotherForm: {
    // The text and the running solver's name come from the question itself.
    text: "",
    choices: [["compute", "Run the solver anyway"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  otsFileRun: {
    text: "This file is one of OpenTaxSolver's own blank starting points. Save your return as a file of your own before computing it?",
    about: (subject) =>
      `${subject} is one of OpenTaxSolver's own files, a blank starting point: computing it writes your text over it and leaves its output beside it. Save your return as a file of your own first?`,
    choices: [["saveAs", "Save as"], ["compute", "Compute it there"], ["cancel", "Cancel"]],
    focus: "saveAs",
  },
  missingLinks: {
    text: "The solver will not find these files that the return names. Compute anyway?",
    choices: [["compute", "Compute anyway"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  changedOnDisk: {
    text: "",
    choices: [["reload", "Reload"], ["overwrite", "Overwrite"], ["cancel", "Cancel"]],
    focus: "cancel",
  },
  useAnswers: {
    text: "Write your checklist answers into these lines of the return?",
    choices: [["fill", "Write them"], ["cancel", "Cancel"]],
    focus: "fill",
  },
  restoreKept: {
    text: "Velltax closed unexpectedly; your unsaved text was kept. Restore it?",
    choices: [["restore", "Restore"], ["discard", "Discard"]],
    focus: "restore",
  },
};

/** The lines a question lists under its text. */
export const questionDetails = (question: Question): readonly string[] =>
  question.kind === "missingLinks" ? question.missing : question.kind === "useAnswers" ? question.lines : [];

/** The answers a question offers, in the order shown: a run anyway names the solver that would run. */
export function questionChoices(question: Question): readonly (readonly [Choice, string])[] {
  if (question.kind === "anotherForm") return [["compute", `Run the ${question.running} solver anyway`], ["cancel", "Cancel"]];
  return QUESTION_TEXTS[question.kind].choices;
}

/** The question's sentence, naming its file when it has one. */
export function questionText(question: Question): string {
  if (question.kind === "changedOnDisk") return `${changedOnDiskText(question.name)}.`;
  if (question.kind === "anotherForm") return anotherFormQuestion(question.named, question.running);
  const { text, about } = QUESTION_TEXTS[question.kind];
  const subject = "subject" in question ? question.subject : undefined;
  return subject && about ? about(subject) : text;
}
