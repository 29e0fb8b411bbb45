import { describe, expect, it } from "vitest";
import { allQuestions, referenceLinks, wizardSteps } from "./wizard";

describe("wizard questionnaire", () => {
  it("has seven steps with their questions in order", () => {
    expect(wizardSteps.map((s) => [s.id, s.questions.map((q) => `${q.id}:${q.type}`)])).toEqual([
      ["need-to-file", ["taxYear:select", "filingNeed:select", "lifeEvents:multiselect", "extensionPlan:select"]],
      ["documents", ["hasTin:select", "documentsReady:multiselect", "ipPin:select", "documentNotes:textarea"]],
      [
        "people",
        ["filingStatus:select", "taxpayerName:text", "spouseName:text", "dependentCount:number", "dependentNotes:textarea"],
      ],
      ["income", ["incomeTypes:multiselect", "estimatedWages:number", "estimatedWithholding:number", "incomeNotes:textarea"]],
      ["credits-deductions", ["deductionPlan:select", "possibleCredits:multiselect", "creditNotes:textarea"]],
      [
        "file-pay-refund",
        ["filingMethod:select", "freeFileEligible:multiselect", "refundOrPay:select", "paymentOrRefundPlan:textarea"],
      ],
      ["review", ["reviewedForAccuracy:checkbox", "recordedNumbers:textarea", "nextYearNotes:textarea"]],
    ]);
    expect(allQuestions).toHaveLength(27);
    expect(new Set(allQuestions.map((q) => q.id)).size).toBe(27);
  });

  it("gives choices to exactly the select and multiselect questions, without repeats", () => {
    for (const q of allQuestions) {
      const choosing = q.type === "select" || q.type === "multiselect";
      expect(q.options !== undefined, q.id).toBe(choosing);
      if (q.options) expect(new Set(q.options).size, q.id).toBe(q.options.length);
    }
  });

  it.each([
    ["taxYear", ["2025"]],
    ["filingNeed", ["Not sure", "Yes", "No, but I may file to claim a refund"]],
    ["extensionPlan", ["No", "Yes", "Not sure"]],
    ["refundOrPay", ["Not sure", "Refund", "Balance due"]],
  ])("%s offers %j", (id, options) => {
    expect(allQuestions.find((q) => q.id === id)?.options).toEqual(options);
  });

  it("shows helpers on exactly three questions", () => {
    expect(allQuestions.filter((q) => q.helper !== undefined).map((q) => q.id)).toEqual([
      "extensionPlan",
      "hasTin",
      "freeFileEligible",
    ]);
  });

  it("points to two IRS pages", () => {
    expect(referenceLinks).toEqual([
      { label: "IRS individual tax filing", url: "https://www.irs.gov/individual-tax-filing" },
      { label: "IRS step-by-step filing guide", url: "https://www.irs.gov/how-to-file-your-taxes-step-by-step" },
    ]);
  });
});
