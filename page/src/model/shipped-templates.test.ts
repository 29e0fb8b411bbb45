// @vitest-environment node
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue, type FormDefinition } from "./catalogue";
import { fieldOptions, groupBySection, parseTemplate, type TemplateField } from "./template";

// The copy shipped beside the program, read from the source tree exactly as the
// editor reads it after a "__bundled__" load.
const shippedCopy = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));

// A typical filer's lines: the 1040 is long, state returns are full returns,
// the smaller federal forms may be short.
function minimumFields(form: FormDefinition): number {
  if (form.id === "us-1040") return 100;
  return form.category === "State" ? 40 : 10;
}

function readTemplate(form: FormDefinition): string {
  return readFileSync(shippedCopy + form.templatePath, "utf8");
}

// Text lines ("Key:") and answer lines (status, questions) hold words; every
// other value line is an amount that the solver reads up to its ";".
function isAmountLine(field: TemplateField): boolean {
  return !field.key.endsWith(":") && !field.key.endsWith("?") && field.key !== "Status" && !field.comment.includes("(answer:");
}

describe.each(formCatalogue.map((form) => [form.title, form] as const))("shipped template of %s", (_title, form) => {
  it("lies at its catalogue path, titled for 2025, in plain ASCII with LF line ends", () => {
    expect(existsSync(shippedCopy + form.templatePath), form.templatePath).toBe(true);
    const text = readTemplate(form);
    expect(text.split("\n")[0]).toMatch(/^Title:\s+\S.*\b2025\b/);
    expect(text).not.toMatch(/[^\x09\x0A\x20-\x7E]/);
    expect(text.endsWith("\n")).toBe(true);
  });

  it("reads as several sections of blank, uniquely keyed fields", () => {
    const fields = parseTemplate(readTemplate(form));
    expect(fields.length).toBeGreaterThanOrEqual(minimumFields(form));
    expect(groupBySection(fields).length).toBeGreaterThanOrEqual(3);
    expect(fields.filter((field) => field.value !== "").map((field) => field.key)).toEqual([]);
    const keys = fields.map((field) => field.key);
    expect(keys.filter((key, index) => keys.indexOf(key) !== index)).toEqual([]);
  });

  it("keeps every line whole: comments closed on their line, amounts closed by ';', choices only where asked", () => {
    const text = readTemplate(form);
    // A comment carried over to the next line would turn its words into a bogus field.
    const openComments = text.split("\n").filter((line) => line.includes("{") && line.lastIndexOf("}") < line.indexOf("{"));
    expect(openComments).toEqual([]);

    const fields = parseTemplate(text);
    expect(fields.filter((field) => isAmountLine(field) && !field.suffix.startsWith(";")).map((field) => field.key)).toEqual([]);
    // A Yes/No list on an amount line would let the user pick a word the solver cannot total.
    const mismatched = fields.filter((field) => (fieldOptions(field) !== null) !== field.comment.includes("(answer:"));
    expect(mismatched.map((field) => field.key)).toEqual([]);
  });
});
