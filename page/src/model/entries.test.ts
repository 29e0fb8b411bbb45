// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { amountsTotal, columnHint } from "./entries";
import { fieldOptions, parseTemplate, rewriteField, setFieldEntries, shownChoice, type TemplateField } from "./template";

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const byKey = (text: string, key: string): TemplateField => {
  const found = parseTemplate(text).find((f) => f.key === key);
  if (!found) throw new Error(`no field ${key}`);
  return found;
};
const entriesOf = (f: TemplateField) => f.entries.map((e) => [e.value, e.note, e.lineIndex]);

describe("reading lists and comments as the solvers read them", () => {
  // Each text, then per field: key, kind, entries [value, note, line], description.
  it.each([
    [
      "a comment over lines after a key's ;",
      "L1  ;  { Wages from all jobs,\n  including tips }\nL2  5 ;\n",
      [["L1", "amounts", [], "Wages from all jobs, including tips"], ["L2", "amounts", [["5", "", 2]], ""]],
    ],
    [
      "a comment over lines of its own above a key",
      "{ Taxable interest.\n  One payer per line. }\nL3 ;\n",
      [["L3", "amounts", [], "Taxable interest. One payer per line."]],
    ],
    [
      "keys and headings inside a comment",
      "{ see\nL9  5 ;\n{ --- Not a heading --- }\n}\nL2 ;\n",
      [["L2", "amounts", [], ""]],
    ],
    [
      "amounts on the lines after the key, with notes",
      "{ -- Wages, box 1 -- }\nL7\t100.50\t{ Acme }\n\t200\t{ Beta LLC }\n\t\t;\nL8 ;\n",
      [["L7", "amounts", [["100.50", "Acme", 1], ["200", "Beta LLC", 2]], "Wages, box 1"], ["L8", "amounts", [], ""]],
    ],
    [
      "a key line with a description and the amounts below",
      "S12\t\t{ State wages }\n\t48000\n\t 9000\t{ second W-2 }\n\t;\n",
      [["S12", "amounts", [["48000", "", 1], ["9000", "second W-2", 2]], "State wages"]],
    ],
    [
      "the description after the ; on a later line",
      "L7  1200.00  { Acme Corp }\n     350.50\n     ;   { Wages from W-2s }\n",
      [["L7", "amounts", [["1200.00", "Acme Corp", 0], ["350.50", "", 1]], "Wages from W-2s"]],
    ],
    [
      "records over several lines with ~ and a letter code",
      "{ Enter for each:  $Cost Date, $Proceeds Date, Code $Adj }\nTrades -900.00 3-14-24 { ABC }\n  1210.00 9-30-25\n  ~ ~\n\n  W 10.00\n ;\nL9 ;\n",
      [
        [
          "Trades",
          "records",
          [["-900.00 3-14-24", "ABC", 1], ["1210.00 9-30-25", "", 2], ["~ ~", "", 3], ["W 10.00", "", 5]],
          "Enter for each:  $Cost Date, $Proceeds Date, Code $Adj",
        ],
        ["L9", "amounts", [], ""],
      ],
    ],
    ["an empty record list", "Trades_Other  { Enter for each: $Cost Date }\n  ;\n", [["Trades_Other", "records", [], "Enter for each: $Cost Date"]]],
    ["an empty record list, its hint in other letter cases", "Trades_Other  { ENTER For Each: $Cost Date }\n  ;\n", [["Trades_Other", "records", [], "ENTER For Each: $Cost Date"]]],
    ["several amounts on one line stay one entry", "CapGains  1000 2000 3000  ;\n", [["CapGains", "amounts", [["1000 2000 3000", "", 0]], ""]]],
    [
      "one-word values and text lines",
      "Status  Single  { Single, Married }\n{ Are you blind? }\nBlind?  N\nName:  Ada B. Lovelace  { Full name }\n",
      [["Status", "word", [], "Single, Married"], ["Blind?", "word", [], "Are you blind?"], ["Name:", "text", [], "Full name"]],
    ],
    [
      "CR LF line ends",
      "L7\t1 { a }\r\n\t2 { b }\r\n\t;\r\nL8 ;\r\n",
      [["L7", "amounts", [["1", "a", 0], ["2", "b", 1]], ""], ["L8", "amounts", [], ""]],
    ],
    ["a note line inside a list is read as words", "L1 5\n# six\n 6\n ;\n", [["L1", "records", [["5", "", 0], ["# six", "", 1], ["6", "", 2]], ""]]],
  ])("%s", (_name, text, expected) => {
    expect(parseTemplate(text).map((f) => [f.key, f.kind, entriesOf(f), f.description])).toEqual(expected);
  });
});

describe("the fixtures", () => {
  const federal = fixture("federal-like.txt");
  const state = fixture("state-like-crlf.txt");

  it.each([
    [federal, "L7", "64000.00"],
    [federal, "L8", "0"],
    [federal, "L9", "75"],
    [federal, "L10", "134.35"],
    [federal, "L11", "0"],
    [federal, "L25", "9800"],
    [federal, "L26", "0"],
    [state, "S12", "57000"],
  ])("%#: %s totals %s", (text, key, total) => {
    const f = byKey(text, key);
    expect([f.kind, amountsTotal(f.entries)]).toEqual(["amounts", total]);
  });

  it("reads every key and no word of a comment", () => {
    expect(parseTemplate(federal).map((f) => `${f.key} ${f.kind}`)).toEqual([
      "Spouse_Output_File: text",
      "Status word",
      "You_Blind? word",
      "Spouse_Blind? word",
      "Dependents word",
      "YourName: text",
      "Address: text",
      "L7 amounts",
      "L8 amounts",
      "L9 amounts",
      "L10 amounts",
      "L11 amounts",
      "Trades records",
      "Trades_Other records",
      "L25 amounts",
      "L26 amounts",
    ]);
    expect(parseTemplate(state).map((f) => `${f.key} ${f.kind}`)).toEqual([
      "Federal_Output_File word",
      "County: text",
      "SameAddress? word",
      "Blind word",
      "S12 amounts",
      "S13 amounts",
      "S14 amounts",
    ]);
  });

  it.each([
    [federal, "YourName:", "value", "Ada B. Lovelace"],
    [federal, "L7", "description", "Wages from W-2 forms, box 1."],
    [federal, "L10", "description", "Taxable interest, 1099-INT box 1. Put the payer's name in a comment on the same line."],
    [federal, "L8", "description", "Tips not reported on a W-2."],
    [federal, "L11", "description", "Qualified dividends.  Enter each 1099-DIV on its own line, with the payer's name as a note."],
    [state, "Federal_Output_File", "value", "federal_out.txt"],
    [state, "S12", "description", "State wages, all W-2s box 16."],
    [state, "S13", "description", "Subtractions for wages, see the state instructions."],
  ] as const)("%#: %s %s is %j", (text, key, member, expected) => {
    expect(byKey(text, key)[member]).toBe(expected);
  });

  it("reads the trades as two records over six lines with their column hint", () => {
    const trades = byKey(federal, "Trades");
    expect(trades.entries.map((e) => e.value)).toEqual(["-900.00 3-14-24", "1210.00 9-30-25", "~ ~", "-150.00 1-2-25", "140.00 6-1-25", "W 10.00"]);
    expect(columnHint(trades.description)).toBe("Enter for each:  $Cost Date, $Proceeds Date, Code $Adjustment");
  });

  it.each([
    [federal, "Status", ["", "Single", "Married/Joint", "Head_of_House", "Married/Sep", "Widow(er)"], "Married/Joint"],
    [federal, "You_Blind?", ["Yes", "No"], "No"],
    [federal, "Spouse_Blind?", ["Yes", "No"], "No"],
    [federal, "Dependents", ["", "0", "1", "2", "3", "4"], "2"],
    [state, "Blind", ["", "0", "1", "2"], "0"],
  ])("%#: %s offers its choices and shows its value in one", (text, key, choices, shown) => {
    const f = byKey(text, key);
    const options = fieldOptions(f)!;
    expect([options, shownChoice(options, f.value)]).toEqual([choices, shown]);
  });

  it("a one-field edit and an entries edit keep every other line's CR LF", () => {
    const county = byKey(state, "County:");
    const edited = rewriteField(state, county, "Fairfax");
    const s12 = byKey(edited, "S12");
    const again = setFieldEntries(edited, s12, [...s12.entries, { value: "100", note: "third" }]);
    const lines = again.split("\n");
    expect(lines.every((line, i) => i === lines.length - 1 || line.endsWith("\r"))).toBe(true);
    expect(again.replace("Fairfax ", "").replace("\t100\t{ third }\r\n", "")).toBe(state);
  });
});

describe("choices", () => {
  const yesNo = byKey("Q?  x  { Answer yes or no }\n", "Q?");
  it.each([
    ["Yes", "Yes"], ["yes", "Yes"], ["YES", "Yes"], ["y", "Yes"], ["Y", "Yes"],
    ["No", "No"], ["no", "No"], ["NO", "No"], ["n", "No"], ["N", "No"], ["", null], ["maybe", null],
  ])("yes/no %j shows as %j", (value, shown) => {
    expect(shownChoice(fieldOptions(yesNo)!, value)).toBe(shown);
  });

  it.each([
    ["Dependents  2  { Number of dependents, (answer: 0, 1, 2, 3, 4, ...) }", ["", "0", "1", "2", "3", "4"]],
    ["Status  Single  { Single, Married/Joint, Head_of_House }", ["", "Single", "Married/Joint", "Head_of_House"]],
    ["{ Single, Married/Joint }\nStatus  Single", ["", "Single", "Married/Joint"]],
    ["Name  Ada  { First name, initial, last name }", null],
    ["L1  ;  { Interest, dividends }", null],
    ["Kids  2  { (answer: 0, 1, 2) }", ["", "0", "1", "2"]],
    ["Dep  2  { (answer: ...) }", null],
  ])("%j offers %j", (text, choices) => {
    expect(fieldOptions(parseTemplate(text).at(-1)!)).toEqual(choices);
  });
});

describe("setFieldEntries", () => {
  const wages = "L7\t100\t{ A }\n\t200\t{ B }\n\t;\nL8 ;\n";
  type Change = (entries: readonly TemplateField["entries"][number][]) => { value: string; note: string; lineIndex?: number }[];
  it.each<[string, string, string, Change, string]>([
    ["changes one amount in place", wages, "L7", (e) => [e[0], { ...e[1], value: "250" }], "L7\t100\t{ A }\n\t250\t{ B }\n\t;\nL8 ;\n"],
    ["adds an entry before the ;", wages, "L7", (e) => [...e, { value: "300", note: "C" }], "L7\t100\t{ A }\n\t200\t{ B }\n\t300\t{ C }\n\t;\nL8 ;\n"],
    ["removes the key line's entry", wages, "L7", (e) => [e[1]], "L7\t\n\t200\t{ B }\n\t;\nL8 ;\n"],
    ["removes a line", wages, "L7", (e) => [e[0]], "L7\t100\t{ A }\n\t;\nL8 ;\n"],
    ["leaves out an entry with no value", wages, "L7", (e) => [e[0], { ...e[1], value: " " }], "L7\t100\t{ A }\n\t;\nL8 ;\n"],
    ["drops and changes notes", wages, "L7", (e) => [{ ...e[0], note: "" }, { ...e[1], note: "Beta" }], "L7\t100\n\t200\t{ Beta }\n\t;\nL8 ;\n"],
    ["keeps braces out of a note", wages, "L7", (e) => [e[0], { ...e[1], note: "a } b {" }], "L7\t100\t{ A }\n\t200\t{ a ) b ( }\n\t;\nL8 ;\n"],
    ["puts a first entry on a free key line as the one-line rewrite does", "L1  ;  { Wages }\n", "L1", () => [{ value: "5000", note: "" }], "L1  5000;  { Wages }\n"],
    [
      "moves a ; on the key line below new entries",
      "L9 75 ; { Interest }\r\nL10 ;\r\n",
      "L9",
      (e) => [...e, { value: "80", note: "" }],
      "L9 75\r\n\t80\r\n\t; { Interest }\r\nL10 ;\r\n",
    ],
    [
      "keeps a comment over lines after the ;",
      "S13\t;\t{ Subtractions,\r\n\t see. }\r\nS14 ;\r\n",
      "S13",
      () => [{ value: "1", note: "" }, { value: "2", note: "" }],
      "S13\t1\r\n\t2\r\n\t;\t{ Subtractions,\r\n\t see. }\r\nS14 ;\r\n",
    ],
    [
      "keeps a key line's description and puts entries below it",
      "Trades_Other\t{ Enter for each: X }\n\t;\n",
      "Trades_Other",
      () => [{ value: "-5 1-1-25", note: "" }],
      "Trades_Other\t{ Enter for each: X }\n\t-5 1-1-25\n\t;\n",
    ],
    ["writes a note over several lines on one line when its entry changes", "L1 5 { a\n b }\n 6\n ;\n", "L1", (e) => [{ ...e[0], value: "7" }, e[1]], "L1 7\t{ a b }\n 6\n ;\n"],
  ])("%s", (_name, text, key, change, expected) => {
    const f = byKey(text, key);
    expect(setFieldEntries(text, f, f.entries)).toBe(text);
    expect(setFieldEntries(text, f, change(f.entries))).toBe(expected);
  });

  it.each([
    ["a word field", "Status Single\n", "Status"],
    ["a field from another text", "L7 1\n 2\n ;\n", "L7"],
  ])("leaves the text as it is for %s", (_name, text, key) => {
    const f = key === "L7" ? byKey("X 1 ;\nL7 1\n 2\n ;\n", "L7") : byKey(text, key);
    expect(setFieldEntries(text, f, [{ value: "9", note: "" }])).toBe(text);
  });
});
