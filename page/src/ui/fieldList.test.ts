import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { parseTemplate, rewriteField } from "../model/template";
import { FieldList, fieldsAfterEdit } from "./fieldList";

const TEXT = [
  "Title:  Sample 2025",
  "{ --- Income --- }",
  "L1  ;  { Wages }",
  "\uFEFF  L2a  125.50  ;  { Tax-exempt interest }",
  "Dependents:3",
  "Blind?  no  { Answer yes or no }",
  "{ --- Other --- }",
  "CapGains  1000 2000 3000  ;",
  "",
].join("\r\n");

const field = (key: string) => parseTemplate(TEXT).find((f) => f.key === key)!;
const fullRead = (key: string, value: string) => parseTemplate(rewriteField(TEXT, field(key), value));

describe("fieldsAfterEdit", () => {
  it.each([
    ["a plain amount", "L1", "5000"],
    ["a value that ends at a semicolon", "L1", "5;6"],
    ["a value that opens a comment", "L2a", "7 { new"],
    ["leading spaces", "Dependents:", "   4"],
    ["the empty value", "CapGains", ""],
    ["a choice", "Blind?", "Y"],
  ])("patches %s into the same list a full reading gives", (_name, key, value) => {
    const patched = fieldsAfterEdit(parseTemplate(TEXT), field(key), value);
    expect(patched).not.toBeNull();
    expect(patched).toEqual(fullRead(key, value));
  });

  it.each([
    ["a value that makes the line a heading", "L1", "{ --- Moved --- }"],
    ["a line break", "L1", "5\n6"],
    ["a carriage return", "L1", "5\r"],
  ])("leaves %s to a full reading", (_name, key, value) => {
    expect(fieldsAfterEdit(parseTemplate(TEXT), field(key), value)).toBeNull();
  });

  it("refuses a field that is not in the list as it stands", () => {
    const stale = { ...field("L1"), suffix: ";" };
    expect(fieldsAfterEdit(parseTemplate(TEXT), stale, "1")).toBeNull();
  });

  it("gives what a full reading gives for any edit it accepts", () => {
    const line = fc.constantFrom(
      "", "{ --- A --- }", "{ --- B --- }", "L1  ;  { Wages }", "  L2\t5 ;", "Key:", "K:3", "Q?  yes { or no }",
      "# note", "12 ;", "Title: x", "X  1 } { y", "Z{ a }", "\u00A0W 4",
    );
    const value = fc.stringMatching(/^[ a-z0-9;{}\-\t\r\n\u00A0]{0,12}$/);
    fc.assert(
      fc.property(fc.array(line, { minLength: 1, maxLength: 12 }), fc.constantFrom("\n", "\r\n"), fc.nat(), value, (lines, eol, pick, newValue) => {
        const text = lines.join(eol);
        const fields = parseTemplate(text);
        fc.pre(fields.length > 0);
        const edited = fields[pick % fields.length];
        const patched = fieldsAfterEdit(fields, edited, newValue);
        if (patched !== null) expect(patched).toEqual(parseTemplate(rewriteField(text, edited, newValue)));
      }),
      { numRuns: 500 },
    );
  });
});

describe("FieldList", () => {
  it("follows edits, raw changes and stale edits with the full reading's result", () => {
    const list = new FieldList();
    const first = list.of(TEXT);
    const l1 = first.find((f) => f.key === "L1")!;
    const afterEdit = rewriteField(TEXT, l1, "9");
    list.edited(TEXT, afterEdit, l1, "9");
    const patched = list.of(afterEdit);
    expect(patched).toEqual(parseTemplate(afterEdit));
    // Fields the edit did not touch stay the same objects, so their cards are not drawn again.
    expect(patched.filter((f, i) => f === first[i]).length).toBe(first.length - 1);

    list.edited("some other text", "x", l1, "1");
    expect(list.of("L9 1\n")).toEqual(parseTemplate("L9 1\n"));
  });
});
