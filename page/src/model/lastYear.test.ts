import { describe, expect, it } from "vitest";
import { findForm } from "./catalogue";
import { lastYearFiles } from "./lastYear";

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
