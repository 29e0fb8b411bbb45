// @vitest-environment node
import { describe, expect, it } from "vitest";
import { checkBoxLines, fieldOptions, parseTemplate, shownChoice, writtenChoice } from "./template";

const last = (text: string) => parseTemplate(text).at(-1)!;

describe("choices", () => {
  it.each<[string, string[] | null]>([
    // Numbers a comment mentions are amounts, not answers, unless it says they are.
    ["Std_Deduction  4,300  { 4300, 8550 }", null],
    ["L5  ;  { 4300, 8550 }", null],
    ["Kids  2  { (answer: 0, 1, 2) }", ["", "0", "1", "2"]],
    ["Status  Single  { Single, Married/Joint, Head_of_House }", ["", "Single", "Married/Joint", "Head_of_House"]],
    // Yes/no: exactly the two answers.
    ["Blind?  N  { (answer: Yes, No) }", ["Yes", "No"]],
    ["L9  ;  { Enter n/a if not applicable; Yes or No }", ["Yes", "No", "n/a"]],
    // Check-box lines: the one under the heading comment, and a line holding Y or N.
    ["{ Check all applicable boxes. }\nYou_65+  ", ["Yes", "No"]],
    ["{ Check all applicable boxes. }\nYou_65+  N\nSpouse_Blind  y", ["Yes", "No"]],
    ["Name  Ada  { First name }", null],
  ])("%j offers %j", (text, choices) => {
    expect(fieldOptions(last(text))).toEqual(choices);
  });

  // The written spelling follows the file's: letters or words, and their letter case.
  it.each<[string, string, string]>([
    ["Blind?  N  { (answer: Yes, No) }", "Yes", "Y"],
    ["Blind?  n  { (answer: Yes, No) }", "Yes", "y"],
    ["Blind?  No  { (answer: Yes, No) }", "Yes", "Yes"],
    ["Blind?  no  { (answer: Yes, No) }", "Yes", "yes"],
    ["Blind?  NO  { (answer: Yes, No) }", "Yes", "YES"],
    ["Blind?    { (answer: Yes, No) }", "No", "No"],
    ["Blind?    { Answer yes or no: Y/N }", "No", "N"],
    ["{ Check all applicable boxes. }\nYou_65+  ", "Yes", "Y"],
    ["Kids  2  { (answer: 0, 1, 2) }", "1", "1"],
  ])("%j: picking %j writes %j", (text, choice, written) => {
    const field = last(text);
    expect(writtenChoice(field, choice)).toBe(written);
    expect(shownChoice(fieldOptions(field)!, written)).toBe(choice);
  });
});

describe("check-box lines", () => {
  // The comment describes the first line only; the blank lines below it are check boxes too.
  const TEXT = [
    "{ Check all applicable boxes. }",
    "You_65+",
    "You_Blind",
    "Spouse_65+  N",
    "Dependents  2  { Number of dependents }",
    "Other_Flag",
    "",
  ].join("\n");

  it("are the word lines right below the comment, up to a line described otherwise", () => {
    const fields = parseTemplate(TEXT);
    const boxes = checkBoxLines(fields);
    expect(fields.map((field) => [field.key, boxes.has(field.id)])).toEqual([
      ["You_65+", true],
      ["You_Blind", true],
      ["Spouse_65+", true],
      ["Dependents", false],
      ["Other_Flag", false],
    ]);
    const blind = fields[1];
    expect([fieldOptions(blind, true), writtenChoice(blind, "Yes", true)]).toEqual([["Yes", "No"], "Y"]);
    expect(fieldOptions(blind)).toBeNull();
  });
});
