import { describe, expect, it } from "vitest";
import { holdsOtherForm, titleOf } from "./titleLine";

const US = "Title:  US 1040 Individual Income Tax Return 2025\nL1 ;\n";
const CA = "Title:  CA Form 540 California Resident Income Tax Return 2025\nL1 ;\n";

describe("title line", () => {
  it.each([
    [US, "US 1040 Individual Income Tax Return 2025"],
    ["Title: A\r\nL1 ;\r\n", "A"],
    ["\uFEFFTitle:\tA  \n", "A"],
    ["Title:", ""],
    ["L1 ;\nTitle: A\n", null],
    [" Title: A\n", null],
    ["", null],
  ])("of %j is %j", (text, title) => {
    expect(titleOf(text)).toBe(title);
  });

  it.each([
    ["another form's file", CA, US, true],
    ["the same form's file, filled in", US.replace("L1 ;", "L1 500 ;"), US, false],
    ["the same title spaced otherwise", "Title: US 1040 Individual Income Tax Return 2025\r\n", US, false],
    ["a file without a title line", "some notes\n", US, false],
    ["an empty file", "", US, false],
    ["a titled file against an untitled working text", CA, "L1 ;\n", true],
  ])("%s", (_name, existing, working, other) => {
    expect(holdsOtherForm(existing, working)).toBe(other);
  });
});
