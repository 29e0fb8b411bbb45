import { describe, expect, it } from "vitest";
import { instructionFor, instructionPaths, officialPage, readInstructions } from "./lineInstructions";

const FILE = [
  "Instructions:",
  "Anything before the first entry is no entry.",
  "[L1a] Wages, Salaries, Tips, etc.",
  "Enter the total of box 1 of your W-2 forms.",
  "Several W-2s: one per line.",
  "",
  "Include:",
  "- tips you reported to your employer",
  "- household employee wages",
  "  under the limit",
  "",
  "[Your_First_Name] Your first name",
  "As it shows on your Social Security card — not a nickname, café owner.",
  "[L2b]",
  "[L1a] A second entry for the same line",
  "is not the one shown.",
].join("\n");

describe("reading an instruction file", () => {
  const entries = readInstructions(FILE);

  it("takes each [key] line's heading and the paragraphs and list items below it, as written", () => {
    expect([...entries.keys()]).toEqual(["L1a", "Your_First_Name", "L2b"]);
    expect(entries.get("L1a")).toEqual({
      heading: "Wages, Salaries, Tips, etc.",
      blocks: [
        { kind: "paragraph", text: "Enter the total of box 1 of your W-2 forms. Several W-2s: one per line." },
        { kind: "paragraph", text: "Include:" },
        { kind: "item", text: "tips you reported to your employer" },
        { kind: "item", text: "household employee wages under the limit" },
      ],
    });
    expect(entries.get("Your_First_Name")?.blocks).toEqual([
      { kind: "paragraph", text: "As it shows on your Social Security card — not a nickname, café owner." },
    ]);
    expect(entries.get("L2b")).toEqual({ heading: "", blocks: [] });
  });

  it.each([
    ["no entries", "Instructions:\nNothing here.\n", []],
    ["an empty file", "", []],
    ["CR LF line ends", "Instructions:\r\n[L7] Interest\r\nFrom 1099-INT.\r\n", ["L7"]],
    ["a bracket line without a key", "[] Heading\ntext\n[L8] Eight\n", ["L8"]],
  ])("%s", (_name, text, keys) => {
    expect([...readInstructions(text).keys()]).toEqual(keys);
  });

  it("finds a line's entry by its whole key, or by its key without the colon", () => {
    expect(instructionFor(entries, "Your_First_Name:")?.heading).toBe("Your first name");
    expect(instructionFor(entries, "L1a")?.heading).toBe("Wages, Salaries, Tips, etc.");
    expect(instructionFor(entries, "L1")).toBeUndefined();
    expect(instructionFor(entries, "l1a")).toBeUndefined();
  });
});

describe("where a form's help is", () => {
  it.each([
    ["us-1040", ["src/formdata/f1040_instructions.dat"], "https://www.irs.gov/forms-pubs/about-form-1040"],
    ["us-1040-sched-c", ["src/formdata/f1040sc_instructions.dat"], "https://www.irs.gov/forms-pubs/about-schedule-c-form-1040"],
    ["or-40", ["src/formdata/OR_40_instructions.dat"], null],
    ["form-6781", [], "https://www.irs.gov/forms-pubs/about-form-6781"],
    ["no-such-form", [], null],
  ])("%s", (formId, paths, page) => {
    expect([instructionPaths(formId), officialPage(formId)]).toEqual([paths, page]);
  });
});
