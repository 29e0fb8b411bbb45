// Values written into the return from elsewhere (another file, the checklist's answers), as
// transitions; the reads and questions that lead to them are in fillEffects.ts.

import { answerChanges, type AnswerChange } from "../model/answersForReturn";
import { carryChanges, carryValues, templateModel } from "../model/carryValues";
import type { WizardAnswers } from "../model/progress";
import { rewriteField, setFieldEntries, type TemplateField } from "../model/template";
import type { CarryQuestion, EditorState } from "./editorState";

const unplacedText = (unplaced: readonly string[]) => (unplaced.length > 0 ? ` No place here for: ${unplaced.join(", ")}.` : "");

/** The lines of `target` that would take the values of the file at `path`, for the user to pick; or why there are none. */
export function carryListed(path: string, target: string, source: string): Partial<EditorState> {
  const changes = carryChanges(target, source, templateModel);
  const { unplaced } = carryValues(target, source, templateModel);
  if (changes.length === 0) return { notice: `Nothing to bring from ${path}: no line here would change.${unplacedText(unplaced)}` };
  return { carryQuestion: { path, source, target, changes, unplaced } };
}

/**
 * The user's pick (line indexes, or null for none) applied: the new text, or null when nothing
 * changes (no pick, or the working text is no longer the one the list was made for).
 */
export function carryPicked(
  question: CarryQuestion,
  workingText: string,
  picked: ReadonlySet<number> | null,
): { text: string; changes: Partial<EditorState> } | null {
  if (picked === null || picked.size === 0 || workingText !== question.target) return null;
  const outcome = carryValues(question.target, question.source, templateModel, (change) => picked.has(change.lineIndex));
  const values = outcome.carried === 1 ? "value" : "values";
  return {
    text: outcome.text,
    changes: {
      carryQuestion: null,
      templateText: outcome.text,
      activeTab: "fields",
      error: "",
      notice: `Brought ${outcome.carried} ${values} from ${question.path}.${unplacedText(question.unplaced)}`,
    },
  };
}

/** The checklist's answers that would change a line of the return of form `formId`. */
export const answersToWrite = (fields: readonly TemplateField[], answers: WizardAnswers, formId: string): AnswerChange[] =>
  answerChanges(fields, answers, formId);

/** Said when the checklist's answers change no line of the form. */
export const nothingToWrite = (formTitle: string): Partial<EditorState> => ({
  error: "",
  notice: `Nothing to write: ${formTitle} already holds these answers or has no lines for them (a name needs a first and a last name).`,
});

/** The answers written into `before`, each a line the user has seen. */
export function answersWritten(before: string, changes: readonly AnswerChange[]): { text: string; changes: Partial<EditorState> } {
  // A comment right after the key keeps a space before it, so the word written stays a word of its own.
  const spaced = (field: TemplateField) => (field.suffix.startsWith("{") ? { ...field, suffix: ` ${field.suffix}` } : field);
  // From the last line up: an amount written into a list may add a line, moving those below it.
  const text = [...changes]
    .sort((a, b) => b.field.lineIndex - a.field.lineIndex)
    .reduce(
      (written, change) =>
        change.field.kind === "amounts" || change.field.kind === "records"
          ? setFieldEntries(written, change.field, [{ value: change.to, note: "" }])
          : rewriteField(written, spaced(change.field), change.to),
      before,
    );
  const count = changes.length === 1 ? "1 line" : `${changes.length} lines`;
  return { text, changes: { templateText: text, error: "", notice: `Wrote your answers into ${count} of the return.` } };
}
