// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { answerChanges, changeLine, dependantsOf, heldAnswers, nameParts } from "./answersForReturn";
import { findForm } from "./catalogue";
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

describe("the checklist's answers on each shipped form", () => {
  const shipped = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));
  const blank = (id: string) => readFileSync(shipped + findForm(id).templatePath, "utf8");
  const given = answers({
    filingStatus: "Married filing jointly",
    taxpayerName: "Jane Public",
    dependentCount: "2",
    dependentNotes: "Sam Public, son\nBo\nAmy Public - daughter",
    estimatedWages: "68,500",
    estimatedWithholding: "$7200.50",
    stateWages: "68000",
    stateWithholding: "2100",
  });
  const written = (id: string) => {
    const changes = answerChanges(parseTemplate(blank(id)), given, id);
    return Object.fromEntries(changes.map((change) => [change.key, change.to]));
  };
  const people = { "Your_First_Name:": "Jane", "Your_Last_Name:": "Public", Status: "Married/Joint" };
  const dependants = {
    "Dependent1_First_Name:": "Sam",
    "Dependent1_Last_Name:": "Public",
    "Dependent1_Relationship:": "son",
    "Dependent2_First_Name:": "Amy",
    "Dependent2_Last_Name:": "Public",
    "Dependent2_Relationship:": "daughter",
  };

  it.each([
    ["us-1040", { ...people, ...dependants, L1a: "68500", L25a: "7200.50" }],
    ["ca-540", { ...people, ...dependants, L10: "2", L12: "68000", L71: "2100" }],
    // New York starts from federal wages; its own withholding is the state's.
    ["ny-it201", { ...people, L1: "68500", L36: "2", L72: "2100" }],
    ["nj-1040", { ...people, "Dependent1_Name:": "Sam Public", "Dependent2_Name:": "Amy Public", L15: "68000", L55: "2100" }],
    // A form with only a name line and a status takes those, and no amount.
    ["form-8959", { "Your_Name:": "Jane Public", Status: "Married/Joint" }],
  ])("%s", (id, lines) => {
    expect(written(id)).toEqual(lines);
  });

  it("names each line by its description, a line of choices by its key", () => {
    const lines = answerChanges(parseTemplate(blank("us-1040")), given, "us-1040").map(changeLine);
    expect(lines).toContain("L1a Wages, salaries, tips (W-2 box 1): one W-2 per line, the…: (empty) → 68500");
    expect(lines).toContain("Status: (empty) → Married/Joint");
  });

  it("leaves a list holding entries as it is, and an answer that is no plain amount unwritten", () => {
    const text = "Title: US 1040\nL1a\n 50000 { Acme }\n 18500 { Beta }\n ;\nL25a ;\n";
    expect(answerChanges(parseTemplate(text), answers({ estimatedWages: "68500", estimatedWithholding: "about 7000" }), "us-1040")).toEqual([]);
  });
});

describe("what the return already holds", () => {
  it.each([
    [
      "status, names and a single W-2's amounts",
      "Title: US\nYour_First_Name: Jane\nYour_Initial: Q\nYour_Last_Name: Public\nStatus Married/Joint { Single, Married/Joint }\nL1a 68500 ;\nL25a\n 100\n 200\n ;\n",
      "us-1040",
      [["filingStatus", "Married filing jointly"], ["taxpayerName", "Jane Q Public"], ["estimatedWages", "68500"]],
    ],
    ["a name on one line; a status it does not know", "Title: NJ\nYour_Name: Jane Public\nStatus ?\n", "nj-1040", [["taxpayerName", "Jane Public"]]],
    ["a blank form", "Title: US\nYour_First_Name:\nStatus ?\nL1a ;\n", "us-1040", []],
  ])("%s", (_name, text, id, held) => {
    expect([...heldAnswers(parseTemplate(text), id)]).toEqual(held);
  });
});

describe("dependantsOf", () => {
  it("reads one dependant a line, with or without a relationship, passing over lines without a full name", () => {
    expect(dependantsOf("Sam Public, son\n\nAmy Q Public (daughter)\nBo\nLee Public").map(({ name, relationship }) => [name.first, name.last, relationship])).toEqual([
      ["Sam", "Public", "son"],
      ["Amy", "Public", "daughter"],
      ["Lee", "Public", ""],
    ]);
  });
});
