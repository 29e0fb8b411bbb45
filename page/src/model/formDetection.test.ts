// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { findForm, formCatalogue } from "./catalogue";
import { bestTitleMatch, formOfTitle, holdsAnotherForm, loadedFileNotice, titleFits, titleOf, writtenForAnotherForm } from "./formDetection";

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
    for (const form of formCatalogue) {
      const title = titleOf(readFileSync(shippedCopy + form.templatePath, "utf8"));
      expect(title, form.id).toMatch(/\S/);
      expect(formOfTitle(title!), form.id).toBe(form);
      expect(formOfTitle(`${title}  - 2025 -- EXAMPLE  Ada Lovelace`), form.id).toBe(form);
    }
  });
});

// The phrases the 2025 solvers look for, each after "Title:" (Arizona's solver looks for none: the
// words its template's title holds, without the year, which lags in its template).
const PHRASES: [string, string][] = [
  ["us-1040", "US Federal 1040 Tax Form - 2025"],
  ["us-1040-sched-c", "1040 Schedule C"],
  ["us-1040-sched-se", "1040 Schedule SE - 2025"],
  ["us-1040-sched-1a", "Fed-1040 Schedule 1-A"],
  ["form-2210", "Form 2210 for Tax Year 2025"],
  ["form-6781", "Form 6781 - Gains and Losses From Section 1256 Contracts and Straddles"],
  ["form-8606", "Form 8606 for tax-year 2025"],
  ["form-8812", "Form 8812 - 2025"],
  ["form-8829", "2025 Form 8829"],
  ["hsa-8889", "8889 HSA Form - 2025"],
  ["form-8959", "2025 Form 8959"],
  ["form-8960", "2025 Form 8960"],
  ["form-8995", "2025 Form 8995"],
  ["az-140", "Form 140"],
  ["ca-540", "CA State Tax Form 540 - 2025"],
  ["ca-5805", "Form 5805 for Tax Year 2025"],
  ["ma-1", "Massachusetts Form 1 Tax Form - 2025"],
  ["mi-1040", "MI-1040"],
  ["nc-d400", "NC State Tax Form 400 for 2025"],
  ["nj-1040", "NJ-1040 State 2025"],
  ["ny-it201", "NY State 2025"],
  ["oh-it1040", "Ohio IT1040 State 2025"],
  ["or-40", "Oregon Form OR-40"],
  ["pa-40", "PA State Tax Form PA-40 for 2025"],
  ["va-760", "VA-760 State 2025"],
];

describe("formOfTitle: the form whose solver's phrase the title holds", () => {
  it("holds each form's phrase in the catalogue", () => {
    expect(Object.fromEntries(formCatalogue.map((form) => [form.id, form.titlePhrase]))).toEqual(Object.fromEntries(PHRASES));
  });

  it.each(PHRASES)("%s: its phrase alone, with words around it, spaced otherwise", (id, phrase) => {
    for (const title of [phrase, `Ada Lovelace ${phrase} -- EXAMPLE`, `${phrase} Tax Form for 2025`, phrase.replace(/ /g, "   "), phrase.replace(/ /g, "")]) {
      expect(formOfTitle(title)?.id, title).toBe(id);
    }
  });

  it.each([
    ["the Schedule C example, shorter than its template's title", "1040 Schedule C - 2025 - EXAMPLE", "us-1040-sched-c"],
    ["Schedule C's template title", "1040 Schedule C Tax Form - 2025", "us-1040-sched-c"],
    ["Schedule SE is not taken for Schedule C", "US 1040 Schedule SE - 2025 -- Ada", "us-1040-sched-se"],
    ["a US 1040 example", "US Federal 1040 Tax Form - 2025 -- EXAMPLE 2", "us-1040"],
    ["an Arizona template whose title says last year", "AZ Form 140 - 2024", "az-140"],
    ["Arizona is not taken for a US 1040", "IRS Form 1040 - 2025", null],
    ["Michigan is not taken for New Jersey", "NJ-1040 State 2025", "nj-1040"],
    ["Schedule 1-A is not taken for the US 1040", "Fed-1040 Schedule 1-A - 2025", "us-1040-sched-1a"],
    ["California 5805 is not taken for Form 2210", "Form 5805 for Tax Year 2025 -- Ada", "ca-5805"],
    ["last year's US 1040", "US Federal 1040 Tax Form - 2024", null],
    ["a US 1040 title without the phrase", "US 1040 Individual Income Tax Return 2025", null],
    ["another letter case", "ca state tax form 540 - 2025", null],
    ["Form 8959 with the year after it", "Form 8959 - 2025", null],
    ["a word left out", "NC State Form 400 for 2025", null],
    ["Oregon without the dash", "Oregon Form OR 40", null],
    ["New York of last year", "NY State 2024 -- EXAMPLE", null],
    ["Schedule C shortened", "1040 Sched C - 2025", null],
    ["an empty title", "", null],
  ])("%s", (_name, title, id) => {
    expect(formOfTitle(title)?.id ?? null).toBe(id);
  });
});

describe("titleFits: a form's phrase found inside the file's title, white space ignored", () => {
  it.each([
    ["the same title", "US 1040 - 2025", "US 1040 - 2025", true],
    ["words added after it", "US Individual Income Tax Return - 2025", "US Individual Income Tax Return - 2025 -- EXAMPLE", true],
    ["a name added before it", "CA State 540 - 2025", "Ada Lovelace CA State 540 - 2025", true],
    ["spaced otherwise", "US 1040 - 2025", "US1040  -\t2025", true],
    ["spaces inside the file's words", "NJ-1040", "NJ - 1040 2025", true],
    ["another form's title", "US 1040 - 2025", "CA 540 - 2025", false],
    ["another letter case", "US 1040", "us 1040 2025", false],
    ["only part of the form's phrase", "US 1040 Schedule C", "US 1040 2025", false],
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

describe("writtenForAnotherForm: as the selected form's solver would warn", () => {
  const us = findForm("us-1040");
  it.each([
    ["the phrase, spaced differently", "Title:  US Federal 1040   Tax Form - 2025\nL1 ;\n", false],
    ["the phrase with words added", "Title: Ada's US Federal 1040 Tax Form - 2025 -- EXAMPLE\nL1 ;\n", false],
    ["another form's phrase", "Title: CA State Tax Form 540 - 2025\n", true],
    ["the phrase differing in case", "Title: us federal 1040 tax form - 2025\n", true],
    ["a US 1040 title without the phrase", "Title: US 1040 Individual Income Tax Return 2025\n", true],
    ["a text without a title line", "L1 ;\n", true],
  ])("%s", (_name, text, expected) => {
    expect(writtenForAnotherForm(text, us)).toBe(expected);
  });
});

describe("Arizona 140, whose solver looks for no title", () => {
  const az = findForm("az-140");
  // Its phrase holds no year: the copy's own template says last year's.
  it.each([
    ["its template's title, last year's", "Title: AZ Form 140 - 2024\nL1 ;\n", false, "az-140"],
    ["the shipped template's title", "Title:  Arizona Form 140 - 2025 - Resident Personal Income Tax Return\n", false, "az-140"],
    ["a US 1040 return", "Title: US Federal 1040 Tax Form - 2025\n", true, "us-1040"],
    ["a Michigan return", "Title: MI-1040 - 2025\n", true, "mi-1040"],
  ])("%s", (_name, text, other, named) => {
    // The question before a run: asked only when the title names another form than Arizona's.
    expect([writtenForAnotherForm(text, az), formOfTitle(titleOf(text)!)?.id]).toEqual([other, named]);
  });
});

describe("holdsAnotherForm: a file about to be written over", () => {
  const us = findForm("us-1040");
  const US = "US Federal 1040 Tax Form - 2025";
  it.each([
    ["another form's file", "Title:  CA State Tax Form 540 - 2025\nL1 ;\n", true],
    ["the same form's file, filled in and named", `Title: ${US} - Ada Lovelace\r\nL1 500 ;\r\n`, false],
    ["the same phrase spaced otherwise", "Title:US Federal 1040  Tax\tForm - 2025\n", false],
    ["a file without a title line", "some notes\n", false],
    ["an empty file", "", false],
  ])("%s", (_name, existing, other) => {
    expect(holdsAnotherForm(existing, us)).toBe(other);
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
