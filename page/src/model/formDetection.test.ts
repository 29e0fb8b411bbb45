// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue } from "./catalogue";
import { loadedFileNotice, titleOf, writtenForAnotherForm } from "./formDetection";

const shippedCopy = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));

describe("titleOf", () => {
  it.each([
    ["the stand-in's title", "Title:  US 1040 Individual Income Tax Return 2025\n\nL1 ;\n", "US 1040 Individual Income Tax Return 2025"],
    ["a title written as real forms write it", "Title:  US Individual Income Tax Return - 2025\n", "US Individual Income Tax Return - 2025"],
    ["tabs and runs of spaces", "Title:\tCA  State\t540 - 2025   \r\nL1 ;\r\n", "CA State 540 - 2025"],
    ["a comment on the title line", "Title: NY IT-201 - 2025 { state return }\n", "NY IT-201 - 2025"],
    ["a byte order mark and blank lines first", "\uFEFF\n  \nTitle: Form 8606 - 2025\n", "Form 8606 - 2025"],
    ["no space after the colon", "Title:VA 760\n", "VA 760"],
    ["an empty title", "Title:\nL1 ;\n", ""],
    ["a first line that is no title", "L1 ;\nTitle: US 1040\n", null],
    ["a title inside a comment", "{ Title: US 1040 }\n", null],
    ["an empty text", "", null],
  ])("%s", (_name, text, title) => {
    expect(titleOf(text)).toBe(title);
  });

  it("tells every shipped template apart from the others by its title", () => {
    const titles = formCatalogue.map((form) => titleOf(readFileSync(shippedCopy + form.templatePath, "utf8")));
    expect(titles.every((title) => title !== null && title !== "")).toBe(true);
    expect(new Set(titles).size).toBe(formCatalogue.length);
  });
});

describe("writtenForAnotherForm", () => {
  it.each([
    ["the same title, spaced differently", "Title:  US 1040   2025\nL1 ;\n", "US 1040 2025", false],
    ["another form's title", "Title: CA 540 2025\n", "US 1040 2025", true],
    ["a title differing in case", "Title: us 1040 2025\n", "US 1040 2025", true],
    ["a text without a title line", "L1 ;\n", "US 1040 2025", true],
    ["a template title not read", "Title: CA 540 2025\n", undefined, false],
    ["a template without a title", "Title: CA 540 2025\n", null, false],
  ])("%s", (_name, text, templateTitle, expected) => {
    expect(writtenForAnotherForm(text, templateTitle)).toBe(expected);
  });
});

describe("loadedFileNotice", () => {
  const us = { title: "US 1040" };
  const ca = { title: "California 540" };
  it.each([
    ["the selected form's title", "T", us, us, "Loaded r.txt."],
    ["another form's title", "T", ca, us, "Loaded r.txt. Its title is that of California 540, so the form is now California 540."],
    ["a title of no form", "T", null, us, "Loaded r.txt. Its title matches no form in this OpenTaxSolver folder, so the form stays US 1040."],
    ["no title line", null, null, us, "Loaded r.txt. It has no Title: line, so the form stays US 1040."],
  ])("%s", (_name, title, matched, selected, notice) => {
    expect(loadedFileNotice("r.txt", title, matched, selected)).toBe(notice);
  });
});
