// Answers of the filing wizard and how they are counted. The rules look only at
// the kind of an answer, never at the question's type, so an answer of the wrong
// kind (which only a stored record can bring) still counts by its own kind.

import { allQuestions, type WizardStep } from "./wizard";

export type Answer = string | string[] | boolean;
/**
 * Answers by question id, in the order they were first set. A map rather than a
 * plain object: an object puts ids that look like whole numbers first, and the
 * stored record must keep its members where they were.
 */
export type WizardAnswers = ReadonlyMap<string, Answer>;

function answerOf(answers: WizardAnswers, id: string): unknown {
  return answers.get(id);
}

/** A non-empty list, the flag true, or a text that is not blank; nothing else. */
export function isAnswered(answer: unknown): boolean {
  if (Array.isArray(answer)) return answer.length > 0;
  if (typeof answer === "boolean") return answer;
  return typeof answer === "string" && answer.trim() !== "";
}

export function answeredCount(step: WizardStep, answers: WizardAnswers): number {
  let count = 0;
  for (const question of step.questions) {
    if (isAnswered(answerOf(answers, question.id))) count++;
  }
  return count;
}

/** Answered share of all questions in whole per cent; answers under unknown ids never count. */
export function completionPercent(answers: WizardAnswers): number {
  let answered = 0;
  for (const question of allQuestions) {
    if (isAnswered(answerOf(answers, question.id))) answered++;
  }
  return Math.round((answered * 100) / allQuestions.length);
}

export function textAnswer(answers: WizardAnswers, id: string): string {
  const answer = answerOf(answers, id);
  return typeof answer === "string" ? answer : "";
}

export function listAnswer(answers: WizardAnswers, id: string): string[] {
  const answer = answerOf(answers, id);
  return Array.isArray(answer) ? answer.slice() : [];
}

export function flagAnswer(answers: WizardAnswers, id: string): boolean {
  return answerOf(answers, id) === true;
}

/**
 * The list a multiple-choice question holds after one option is ticked or
 * unticked: kept in ticking order, repeats dropped, and texts that are no option
 * (from an older stored record) left in place.
 */
export function nextChoiceList(
  answers: WizardAnswers,
  questionId: string,
  option: string,
  ticked: boolean,
): string[] {
  const list = [...new Set(listAnswer(answers, questionId))];
  if (!ticked) return list.filter((entry) => entry !== option);
  if (!list.includes(option)) list.push(option);
  return list;
}
