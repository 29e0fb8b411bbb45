// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue } from "./catalogue";
import { bestTitleMatch, holdsAnotherForm, loadedFileNotice, titleFits, titleOf, writtenForAnotherForm } from "./formDetection";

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

  it("finds every shipped template's own form by its title, also with words added", () => {
    const titled = formCatalogue.map((form) => [form, titleOf(readFileSync(shippedCopy + form.templatePath, "utf8"))] as const);
    for (const [form, title] of titled) {
      expect(title, form.id).toMatch(/\S/);
      expect(bestTitleMatch(title!, titled), form.id).toBe(form);
      expect(bestTitleMatch(`${title}  - 2025 -- EXAMPLE  Ada Lovelace`, titled), form.id).toBe(form);
    }
  });
});

describe("titleFits: a form's title found inside the file's, white space ignored", () => {
  it.each([
    ["the same title", "US 1040 - 2025", "US 1040 - 2025", true],
    ["words added after it", "US Individual Income Tax Return - 2025", "US Individual Income Tax Return - 2025 -- EXAMPLE", true],
    ["a name added before it", "CA State 540 - 2025", "Ada Lovelace CA State 540 - 2025", true],
    ["spaced otherwise", "US 1040 - 2025", "US1040  -\t2025", true],
    ["spaces inside the file's words", "NJ-1040", "NJ - 1040 2025", true],
    ["another form's title", "US 1040 - 2025", "CA 540 - 2025", false],
    ["another letter case", "US 1040", "us 1040 2025", false],
    ["only part of the form's title", "US 1040 Schedule C", "US 1040 2025", false],
    ["an empty file title", "US 1040", "", false],
  ])("%s", (_name, formTitle, fileTitle, fits) => {
    expect(titleFits(formTitle, fileTitle)).toBe(fits);
  });
});

describe("bestTitleMatch", () => {
  const forms: [string, string | null][] = [
    ["us-1040", "US 1040 - 2025"],
    ["sched-c", "US 1040 Schedule C - 2025"],
    ["sched-c-short", "Schedule C"],
    ["untitled", null],
    ["empty", ""],
    ["twin", "Schedule C"],
  ];
  it.each([
    ["one title found", "US 1040 - 2025 -- EXAMPLE", "us-1040"],
    ["the longest of several found", "US 1040 Schedule C - 2025 -- Ada", "sched-c"],
    ["the earliest of equally long ones", "Schedule C for Ada", "sched-c-short"],
    ["none found: a form without a title or with an empty one fits nothing", "Oregon 40", null],
  ])("%s", (_name, fileTitle, expected) => {
    expect(bestTitleMatch(fileTitle, forms)).toBe(expected);
  });
});

describe("writtenForAnotherForm", () => {
  it.each([
    ["the same title, spaced differently", "Title:  US 1040   2025\nL1 ;\n", "US 1040 2025", false],
    ["the title with words added", "Title: US 1040 2025 -- EXAMPLE\nL1 ;\n", "US 1040 2025", false],
    ["another form's title", "Title: CA 540 2025\n", "US 1040 2025", true],
    ["a title differing in case", "Title: us 1040 2025\n", "US 1040 2025", true],
    ["a text without a title line", "L1 ;\n", "US 1040 2025", true],
    ["a template title not read", "Title: CA 540 2025\n", undefined, false],
    ["a template without a title", "Title: CA 540 2025\n", null, false],
  ])("%s", (_name, text, templateTitle, expected) => {
    expect(writtenForAnotherForm(text, templateTitle)).toBe(expected);
  });
});

describe("holdsAnotherForm: a file about to be written over", () => {
  const US = "US 1040 Individual Income Tax Return 2025";
  it.each([
    ["another form's file", "Title:  CA Form 540 California Resident Income Tax Return 2025\nL1 ;\n", US, true],
    ["the same form's file, filled in and named", `Title: ${US} - Ada Lovelace\r\nL1 500 ;\r\n`, US, false],
    ["the same title spaced otherwise", "Title:US 1040  Individual Income\tTax Return 2025\n", US, false],
    ["a file without a title line", "some notes\n", US, false],
    ["an empty file", "", US, false],
    ["a form title not known", "Title: CA 540\n", null, false],
  ])("%s", (_name, existing, formTitle, other) => {
    expect(holdsAnotherForm(existing, formTitle)).toBe(other);
  });
});

describe("loadedFileNotice", () => {
  const us = { title: "US 1040" };
  const ca = { title: "California 540" };
  it.each([
    ["the selected form's title", "T", us, us, "Loaded r.txt."],
    ["another form's title", "T", ca, us, "Loaded r.txt. Its title is that of California 540, so the form is now California 540."],
    ["a title of no form", "T", null, us, "Loaded r.txt. Its Title: line names none of the forms Velltax knows, so the form stays US 1040."],
    ["no title line", null, null, us, "Loaded r.txt. It has no Title: line, so the form stays US 1040."],
  ])("%s", (_name, title, matched, selected, notice) => {
    expect(loadedFileNotice("r.txt", title, matched, selected)).toBe(notice);
  });
});
