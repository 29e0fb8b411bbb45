import { describe, expect, it } from "vitest";
import {
  answeredCount,
  completionPercent,
  flagAnswer,
  isAnswered,
  listAnswer,
  nextChoiceList,
  textAnswer,
  type WizardAnswers,
} from "./progress";
import { allQuestions, wizardSteps } from "./wizard";

const answersOf = (record: Record<string, unknown>) => new Map(Object.entries(record)) as WizardAnswers;

describe("answered rule", () => {
  it.each([
    ["a text", "Single", true],
    ["the text 0", "0", true],
    ["the empty text", "", false],
    ["a text of white space", " \t\n\u00a0\ufeff", false],
    ["a list with one text", ["Retired"], true],
    ["a list with one empty text", [""], true],
    ["the empty list", [], false],
    ["true", true, true],
    ["false", false, false],
    ["no answer", undefined, false],
    ["null", null, false],
    ["a number", 3, false],
  ])("%s counts: %s", (_, answer, counted) => {
    expect(isAnswered(answer)).toBe(counted);
  });
});

describe("progress", () => {
  // Answering the first n questions of the questionnaire, n = 0 .. 29.
  const figures = [
    0, 3, 7, 10, 14, 17, 21, 24, 28, 31, 34, 38, 41, 45, 48, 52, 55, 59, 62, 66, 69, 72, 76, 79, 83, 86, 90, 93, 97, 100,
  ];
  it.each(figures.map((figure, answered) => [answered, figure]))("%i answered questions give %i%%", (n, figure) => {
    const answers: WizardAnswers = new Map(allQuestions.slice(0, n).map((q) => [q.id, "x"]));
    expect(completionPercent(answers)).toBe(figure);
  });

  it("counts per step by the answer's kind and ignores unknown ids", () => {
    const answers: WizardAnswers = answersOf({
      taxYear: "2023", // not an option, still answered
      filingNeed: true, // a flag under a select question counts by its own kind
      lifeEvents: [],
      extensionPlan: "   ",
      hasTin: ["Yes"],
      reviewedForAccuracy: false,
      nextYearNotes: "later",
      retiredQuestion: "kept",
      constructor: "x",
    });
    expect(wizardSteps.map((step) => answeredCount(step, answers))).toEqual([2, 1, 0, 0, 0, 0, 1]);
    expect(completionPercent(answers)).toBe(14);
  });
});

describe("answer accessors", () => {
  const answers = answersOf({ text: "a", list: ["b", "c"], flag: true, off: false });
  it.each([
    ["text", "a", [], false],
    ["list", "", ["b", "c"], false],
    ["flag", "", [], true],
    ["off", "", [], false],
    ["missing", "", [], false],
    ["toString", "", [], false],
  ])("%s reads as text %j, list %j, flag %s", (id, text, list, flag) => {
    expect([textAnswer(answers, id), listAnswer(answers, id), flagAnswer(answers, id)]).toEqual([text, list, flag]);
  });
});

describe("multiple-choice list", () => {
  it.each([
    ["keeps the order of ticking", { lifeEvents: ["Retired"] }, "Employment changed", true, ["Retired", "Employment changed"]],
    ["starts a missing list", {}, "Retired", true, ["Retired"]],
    ["starts over an answer of another kind", { lifeEvents: "Retired" }, "Moved states", true, ["Moved states"]],
    ["removes an unticked option", { lifeEvents: ["Retired", "Moved states"] }, "Retired", false, ["Moved states"]],
    ["leaves the empty list after the last untick", { lifeEvents: ["Retired"] }, "Retired", false, []],
    ["keeps foreign texts on a tick", { lifeEvents: ["Old choice"] }, "Retired", true, ["Old choice", "Retired"]],
    ["keeps foreign texts on an untick", { lifeEvents: ["Old choice", "Retired"] }, "Retired", false, ["Old choice"]],
    ["drops repeats, keeping the first", { lifeEvents: ["Retired", "X", "Retired", "X"] }, "Moved states", true, ["Retired", "X", "Moved states"]],
    ["does not add a ticked option twice", { lifeEvents: ["Retired"] }, "Retired", true, ["Retired"]],
  ])("%s", (_, answers, option, ticked, list) => {
    const before = structuredClone(answers);
    expect(nextChoiceList(answersOf(answers), "lifeEvents", option, ticked)).toEqual(list);
    expect(answers).toEqual(before);
  });
});
