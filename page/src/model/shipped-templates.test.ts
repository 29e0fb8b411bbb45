// @vitest-environment node
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue, type FormDefinition } from "./catalogue";
import { fieldOptions, groupBySection, parseTemplate, type TemplateField } from "./template";

// The copy shipped beside the program, read from the source tree exactly as the
// editor reads it after a "__bundled__" load.
const shippedCopy = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));

// A state return, not a worksheet that goes with one: it has a refund of its own.
const isStateReturn = (form: FormDefinition) => form.category === "State" && form.resultLines.some((line) => line.part === "refund");

// A typical filer's lines: the 1040 is long, state returns are full returns,
// the smaller federal forms and the worksheets may be short.
function minimumFields(form: FormDefinition): number {
  if (form.id === "us-1040") return 100;
  return isStateReturn(form) ? 40 : 10;
}

function readTemplate(form: FormDefinition): string {
  return readFileSync(shippedCopy + form.templatePath, "utf8");
}

// Text lines ("Key:") and answers (status, questions, counts) are one word or a line
// of text without ";"; every other key starts a list that the solver reads up to its ";".
function isAmountLine(field: TemplateField): boolean {
  return !field.key.endsWith(":") && !field.key.endsWith("?") && field.key !== "Status" && !field.comment.includes("(answer:");
}

// The text with every comment's characters, braces included, turned into spaces, split
// into lines: what the solver reads of each line.
function withoutComments(text: string): string[] {
  let inComment = false;
  let plain = "";
  for (const c of text) {
    if (c === "{") inComment = true;
    plain += inComment && c !== "\n" ? " " : c;
    if (c === "}") inComment = false;
  }
  return plain.split("\n");
}

function fieldsOf(id: string): TemplateField[] {
  return parseTemplate(readTemplate(formCatalogue.find((form) => form.id === id)!));
}

describe.each(formCatalogue.map((form) => [form.title, form] as const))("shipped template of %s", (_title, form) => {
  it("lies at its catalogue path, titled for 2025, in plain ASCII with LF line ends", () => {
    expect(existsSync(shippedCopy + form.templatePath), form.templatePath).toBe(true);
    const text = readTemplate(form);
    expect(text.split("\n")[0]).toMatch(/^Title:\s+.*\b2025\b/);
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

  it("keeps every key out of comments, closes every list with ';' and offers choices only where asked", () => {
    const text = readTemplate(form);
    const lines = withoutComments(text);
    const fields = parseTemplate(text);
    // A line inside a comment over several lines is never a field: its words are not the solver's.
    expect(fields.filter((field) => !lines[field.lineIndex].startsWith(field.prefix + field.key)).map((f) => f.key)).toEqual([]);

    // An amount or record list ends at its ";", on its key's line or below it, before the next key.
    const unclosed = fields.filter((field, index) => {
      const next = fields[index + 1]?.lineIndex ?? lines.length;
      const rest = [lines[field.lineIndex].slice(field.prefix.length + field.key.length), ...lines.slice(field.lineIndex + 1, next)];
      return isAmountLine(field) !== rest.join("\n").includes(";");
    });
    expect(unclosed.map((field) => field.key)).toEqual([]);

    // Every answer line offers its choices, and no amount list offers any: a picked word there
    // would be one the solver cannot total.
    const mismatched = fields.filter((field) =>
      field.comment.includes("(answer:") ? fieldOptions(field) === null : isAmountLine(field) && fieldOptions(field) !== null,
    );
    expect(mismatched.map((field) => field.key)).toEqual([]);
  });
});

describe("shipped templates hold every kind of entry that real returns hold", () => {
  it("US 1040: wages one W-2 per line down to a ';' below, and a record list of trades", () => {
    const text = readTemplate(formCatalogue[0]);
    expect(text).toMatch(/^L1a {4}\{ Wages[^\n]*one W-2 per line[^\n]*\}\n {7};$/m);
    expect(text).toMatch(/\n {2}- Enter for each: {2}\$Cost Date_acquired, \$Proceeds Date_sold, Code \$Adjustment\n[^{}]*\}\nSchD_Trades\n\s+;\n/);
  });

  it("US 1040: an empty text line naming a trades spreadsheet for each Form 8949 box group", () => {
    const lines = fieldsOf("us-1040").filter((field) => field.key.startsWith("f8949_spreadsheet-"));
    expect(lines.map((field) => [field.key, field.kind, field.value])).toEqual(
      ["A/D", "B/E", "C/F", "G/J", "H/K", "I/L"].map((boxes) => [`f8949_spreadsheet-${boxes}:`, "text", ""]),
    );
  });

  it("US 1040: value lines for the figures the results summary shows, which the stand-in echoes", () => {
    const keys = fieldsOf("us-1040").map((field) => field.key);
    const summary = formCatalogue[0].resultLines.filter((line) => line.lines.length > 0).map((line) => line.lines[0]);
    expect(summary).toEqual(["L34", "L35a", "L36", "L37", "L24", "L11a", "L15"]);
    for (const key of summary) expect(keys, key).toContain(key);
  });

  it.each(formCatalogue.filter(isStateReturn).map((form) => [form.title, form] as const))(
    "%s names the federal return's output file in a text line",
    (_title, form) => {
      const field = parseTemplate(readTemplate(form)).find((f) => f.key === "FederalReturn:");
      expect(field?.comment).toBe("File-name of the federal return output file");
      expect(field?.value).toBe("");
    },
  );

  it("Schedule 1-A names the US 1040's output file on the line its solver reads it from", () => {
    const field = fieldsOf("us-1040-sched-1a").find((f) => f.key === "FileName1040:");
    expect([field?.kind, field?.value]).toEqual(["text", ""]);
  });
});
