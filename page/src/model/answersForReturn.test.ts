import { describe, expect, it } from "vitest";
import { answerChanges, changeLine, nameParts } from "./answersForReturn";
import { parseTemplate } from "./template";

const US = [
  "Title:  US Individual Income Tax Return - 2025",
  "Your_First_Name:",
  "Your_Initial:",
  "Your_Last_Name:\tOld",
  "Spouse_First_Name:",
  "Spouse_Last_Name:",
  "Status    { Single, Married/Joint, Married/Sep, Head_of_House, Widow(er) }",
  "L1a\t\t;",
  "",
].join("\n");
const MA = "Title: MA\nStatus    { Single, Married/Joint, Married/Sep, Head_of_House }\n";

const answers = (entries: Record<string, string>) => new Map(Object.entries(entries));
const lines = (text: string, given: Record<string, string>) => answerChanges(parseTemplate(text), answers(given)).map(changeLine);

describe("answerChanges", () => {
  it.each([
    [
      "status and both names, the initial from the middle word",
      US,
      { filingStatus: "Married filing jointly", taxpayerName: " Jane  q. Public ", spouseName: "John Public" },
      [
        "Your_First_Name: (empty) → Jane",
        "Your_Initial: (empty) → Q",
        "Your_Last_Name: Old → Public",
        "Spouse_First_Name: (empty) → John",
        "Spouse_Last_Name: (empty) → Public",
        "Status: (empty) → Married/Joint",
      ],
    ],
    ["a name of one word is left out: first or last, it cannot tell", US, { taxpayerName: "Cher", filingStatus: "Single" }, ["Status: (empty) → Single"]],
    ["a status the form's own list lacks is left out", MA, { filingStatus: "Qualifying surviving spouse" }, []],
    ["a status the form lists", MA, { filingStatus: "Head of household" }, ["Status: (empty) → Head_of_House"]],
    ["a form without those lines", "Title: F\nL1 ;\n", { filingStatus: "Single", taxpayerName: "Jane Public" }, []],
    ["nothing answered", US, {}, []],
  ])("%s", (_name, text, given, expected) => {
    expect(lines(text, given)).toEqual(expected);
  });

  it("lists no line that already holds the answer", () => {
    const filled = US.replace("Your_First_Name:", "Your_First_Name: Jane").replace("Old", "Public");
    expect(lines(filled, { taxpayerName: "Jane Public" })).toEqual([]);
  });
});

describe("nameParts", () => {
  it.each([
    ["Jane Public", { first: "Jane", initial: "", last: "Public" }],
    ["Jane Quinn Public", { first: "Jane", initial: "Q", last: "Public" }],
    ["Jane", null],
    ["   ", null],
  ])("%j", (name, parts) => {
    expect(nameParts(name)).toEqual(parts);
  });
});
