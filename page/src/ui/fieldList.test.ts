import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { parseTemplate, rewriteField } from "../model/template";
import { FieldList, fieldsAfterEdit, sameField } from "./fieldList";

const TEXT = [
  "Title:  Sample 2025",
  "{ --- Income --- }",
  "{ Interest from",
  "  all banks. }",
  "L0  5  ;",
  "L1  ;  { Wages }",
  "\uFEFF  L2a  125.50  ;  { Tax-exempt interest }",
  "Dependents:\t3",
  "Blind?  no  { Answer yes or no }",
  "{ --- Other --- }",
  "CapGains  1000 2000 3000  ;",
  "L7  100  { Acme }",
  "    200  { Beta }",
  "    ;",
  "Open  { a note",
  "  going on }",
  "",
].join("\r\n");

const field = (key: string) => parseTemplate(TEXT).find((f) => f.key === key)!;
const fullRead = (key: string, value: string) => parseTemplate(rewriteField(TEXT, field(key), value));

describe("fieldsAfterEdit", () => {
  it.each([
    ["a plain amount", "L1", "5000"],
    ["a value that ends at a semicolon", "L1", "5;6"],
    ["leading spaces", "Dependents:", "   4"],
    ["the empty value", "CapGains", ""],
    ["a choice", "Blind?", "Y"],
    ["a field described by the comment lines above it", "L0", "7"],
    ["a value that makes an amount a record", "CapGains", "5 1-2-25"],
  ])("patches %s into the same list a full reading gives", (_name, key, value) => {
    const patched = fieldsAfterEdit(parseTemplate(TEXT), field(key), value);
    expect(patched).not.toBeNull();
    expect(patched).toEqual(fullRead(key, value));
  });

  it.each([
    ["a value that makes the line a heading", "L1", "{ --- Moved --- }"],
    ["a line break", "L1", "5\n6"],
    ["a carriage return", "L1", "5\r"],
    ["a list over several lines", "L7", "5"],
    ["a field whose comment goes on to the next line", "Open", "5"],
    ["a value that opens a comment going on to the next line", "L1", "5 { open"],
    ["a value that hides the ; of a list in a comment", "L2a", "7 { new"],
    ["a value that empties the line's own description", "Dependents:", "{ x"],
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
      "# note", "12 ;", "Title: x", "X  1 } { y", "Z{ a }", "\u00A0W 4", "  500 { a }", " ;", "{ note", " more }", "L7 5 { b",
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

describe("sameField", () => {
  // Every member a field card shows or writes back with: a change in any must redraw it.
  const base = parseTemplate(TEXT).find((f) => f.key === "L7")!;
  it.each<[keyof typeof base, unknown]>([
    ["id", "9:L7"],
    ["key", "L8"],
    ["label", "L 7"],
    ["value", "101"],
    ["comment", "Other"],
    ["section", "Elsewhere"],
    ["lineIndex", 9],
    ["prefix", " "],
    ["separator", "\t"],
    ["suffix", "{ Other }"],
    ["kind", "records"],
    ["description", "Wages"],
    ["entries", base.entries.slice(1)],
    ["entries", base.entries.map((e, i) => (i === 1 ? { ...e, value: "201" } : e))],
    ["entries", base.entries.map((e, i) => (i === 1 ? { ...e, note: "Gamma" } : e))],
    ["entries", base.entries.map((e, i) => (i === 1 ? { ...e, lineIndex: 99 } : e))],
  ])("a different %s is a different field", (member, value) => {
    expect(Object.keys(base).sort()).toEqual(
      ["id", "key", "label", "value", "comment", "section", "lineIndex", "prefix", "separator", "suffix", "kind", "entries", "description"].sort(),
    );
    expect(sameField(base, { ...base, [member]: value })).toBe(false);
    expect(sameField(base, { ...base, entries: base.entries.map((e) => ({ ...e })) })).toBe(true);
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
