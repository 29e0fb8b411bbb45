import { describe, expect, it } from "vitest";
import { answeredCount, completionPercent, type Answer } from "./progress";
import { parseWizardAnswers, serializeWizardAnswers } from "./settings";
import { allQuestions, referenceLinks, wizardSteps, type WizardQuestion } from "./wizard";

// What a user's answer to each kind of question looks like.
function answerTo(question: WizardQuestion): Answer {
  switch (question.type) {
    case "select":
      return question.options![question.options!.length - 1];
    case "multiselect":
      return [question.options![0]];
    case "checkbox":
      return true;
    case "number":
      return "2";
    default:
      return `${question.label} answered`;
  }
}

const answered = (questions: readonly WizardQuestion[]) => new Map(questions.map((q) => [q.id, answerTo(q)] as const));

describe("wizard questionnaire", () => {
  it("reaches every question through exactly one step, each step and question with its own id", () => {
    expect(allQuestions).toEqual(wizardSteps.flatMap((step) => step.questions));
    expect(new Set(wizardSteps.map((s) => s.id)).size).toBe(wizardSteps.length);
    expect(new Set(allQuestions.map((q) => q.id)).size).toBe(allQuestions.length);
    for (const step of wizardSteps) {
      expect(step.questions.length, step.id).toBeGreaterThan(0);
      for (const text of [step.title, step.plainEnglish, step.irsBasis]) expect(text.trim(), step.id).not.toBe("");
      for (const q of step.questions) expect(q.label.trim(), q.id).not.toBe("");
    }
  });

  it("gives choices to exactly the select and multiselect questions, without repeats", () => {
    for (const q of allQuestions) {
      const choosing = q.type === "select" || q.type === "multiselect";
      expect(q.options !== undefined, q.id).toBe(choosing);
      if (q.options) {
        expect(q.options.length, q.id).toBeGreaterThan(0);
        expect(new Set(q.options).size, q.id).toBe(q.options.length);
      }
    }
  });

  it("counts an answer to each step in that step alone, and all steps answered as complete", () => {
    for (const step of wizardSteps) {
      const answers = answered(step.questions);
      for (const other of wizardSteps) {
        expect(answeredCount(other, answers), `${step.id} in ${other.id}`).toBe(other === step ? step.questions.length : 0);
      }
    }
    expect(completionPercent(answered(allQuestions))).toBe(100);
    expect(completionPercent(new Map())).toBe(0);
  });

  it("keeps every answer as given through the stored record", () => {
    const answers = answered(allQuestions);
    const kept = parseWizardAnswers(serializeWizardAnswers(answers));
    expect([...kept]).toEqual([...answers]);
    expect(completionPercent(kept)).toBe(100);
  });

  it("points only to IRS pages, each with its own words", () => {
    expect(referenceLinks.length).toBeGreaterThan(0);
    for (const link of referenceLinks) {
      expect(new URL(link.url).origin, link.url).toBe("https://www.irs.gov");
      expect(link.label.trim(), link.url).not.toBe("");
    }
    expect(new Set(referenceLinks.map((l) => l.url)).size).toBe(referenceLinks.length);
  });
});
