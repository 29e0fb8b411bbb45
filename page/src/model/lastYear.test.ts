import { describe, expect, it } from "vitest";
import { findForm } from "./catalogue";
import { templateModel } from "./carryValues";
import { bringLastYear, lastYearChanges, lastYearFiles } from "./lastYear";

const forms = ["us-1040", "us-1040-sched-c", "ca-540"].map((id) => findForm(id));
const plain = (form: (typeof forms)[number]) => form.defaultFileName.replace(/_2025(?=\.txt$)/, "");

describe("last year's files", () => {
  it.each([
    [
      "by their solver's phrase with the year left out, never taking a longer phrase's file",
      [
        { name: "sched.txt", firstLine: "Title:  US 1040 Schedule C Tax Form - 2024" },
        { name: "fed.txt", firstLine: "Title: US Federal 1040 Tax Form - 2024 - Ada" },
      ],
      { "us-1040": "fed.txt", "us-1040-sched-c": "sched.txt" },
    ],
    [
      "of two, the one named as the form",
      [
        { name: "copy.txt", firstLine: "Title: US Federal 1040 Tax Form - 2024" },
        { name: "US_1040_2024.txt", firstLine: "Title: US Federal 1040 Tax Form - 2024" },
        { name: "US_1040_2024_out.txt", firstLine: "Title: US Federal 1040 Tax Form - 2024" },
      ],
      { "us-1040": "US_1040_2024.txt" },
    ],
    ["none for a form it lacks or a file of no form", [{ name: "notes.txt", firstLine: "Things to do" }], {}],
  ])("are found %s", (_, files, expected) => {
    expect(Object.fromEntries(lastYearFiles(files, forms, plain))).toEqual(expected);
  });
});

describe("the carry-over line naming last year's federal output", () => {
  const target = "Title: US 1040 2025\nYour_First_Name:\nD6\t;\t{ Short-term loss carry-over, or last year's output file }\nL1a ;\n";
  const source = "Title: US 1040 2024\nYour_First_Name: Ada\nD6 /old/2023/US_1040_out.txt ;\nL1a 52000 ;\n";
  const output = "/old/US_1040_2024_out.txt";

  it.each([
    ["last year's output exists", output, [["Your_First_Name:", "Ada", true], ["D6", output, true], ["L1a", "52000", false]]],
    // Without last year's output, the line is not offered at all: last year's own D6 named the year before's.
    ["there is no output", null, [["Your_First_Name:", "Ada", true], ["L1a", "52000", false]]],
  ] as const)("when %s", (_name, lastOutput, listed) => {
    const changes = lastYearChanges(target, source, lastOutput);
    expect(changes.map((change) => [change.key, change.after, change.carries])).toEqual(listed);
    const picked = new Set(changes.filter((change) => change.carries).map((change) => change.lineIndex));
    const text = bringLastYear(target, source, lastOutput, picked);
    const valueOf = (key: string) => templateModel.fields(text).find((field) => field.key === key)!.value;
    expect([valueOf("Your_First_Name:"), valueOf("D6"), valueOf("L1a")]).toEqual(["Ada", lastOutput ?? "", ""]);
  });

  it("is written beside a list carried above it, and left alone when unticked", () => {
    const above = "Title: US 1040 2025\nL1a ;\nD6 ;\n";
    const changes = lastYearChanges(above, "Title: 2024\nL1a 1\n 2\n 3 ;\n", output);
    const all = new Set(changes.map((change) => change.lineIndex));
    const text = bringLastYear(above, "Title: 2024\nL1a 1\n 2\n 3 ;\n", output, all);
    const fields = templateModel.fields(text);
    expect(fields.map((field) => [field.key, field.value])).toEqual([["L1a", "1 2 3"], ["D6", output]]);
    const onlyList = new Set(changes.filter((change) => change.key !== "D6").map((change) => change.lineIndex));
    expect(bringLastYear(above, "Title: 2024\nL1a 1\n 2\n 3 ;\n", output, onlyList)).toContain("\nD6 ;\n");
  });

  it("is not offered by a form without it, such as the shipped US 1040", () => {
    expect(lastYearChanges("Title: US 1040 2025\nL1a ;\n", "Title: 2024\nL1a 5 ;\n", output).map((change) => change.key)).toEqual(["L1a"]);
  });
});
