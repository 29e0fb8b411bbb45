import { describe, expect, it } from "vitest";
import fc from "fast-check";
import {
  fieldOptions,
  filterFields,
  groupBySection,
  parseTemplate,
  readTemplate,
  rewriteField,
  setFieldEntries,
  type TemplateField,
} from "./template";

// One line read on its own, as the simplest reading of a line states it.

/** Text between the first "{" and the last "}" of the line, trimmed; "" when there is no such pair. */
function commentOf(line: string): string {
  const open = line.indexOf("{");
  if (open < 0) return "";
  const close = line.lastIndexOf("}");
  if (close < open) return "";
  return line.slice(open + 1, close).trim();
}

/** The section name a line's comment announces (any comment with "---"); "" when none. */
function sectionHeadingOf(line: string): string {
  const comment = commentOf(line);
  return comment.includes("---") ? comment.replace(/-+/g, " ").replace(/\s+/g, " ").trim() : "";
}

/** Cuts the rest of a value line at its first ";" or "{": trimmed value before, untouched suffix from there. */
function splitValue(rest: string): { value: string; suffix: string } {
  const semicolon = rest.indexOf(";");
  const brace = rest.indexOf("{");
  let cut = rest.length;
  if (semicolon >= 0) cut = semicolon;
  if (brace >= 0 && brace < cut) cut = brace;
  return { value: rest.slice(0, cut).trim(), suffix: rest.slice(cut) };
}

// The plain line split, which the property tests read texts with.
/**
 * Lines split at LF; a CR right before the LF belongs to the break, while a CR
 * anywhere else (including at the very end of the text) stays in its line.
 */
function splitLines(text: string): string[] {
  const lines = text.split("\n");
  for (let i = 0; i < lines.length - 1; i++) {
    const line = lines[i];
    if (line.charCodeAt(line.length - 1) === 13) lines[i] = line.slice(0, -1);
  }
  return lines;
}

// A small return covering the main kinds of lines: title, blank line, headings,
// values with and without separator or comment, a note, a numeric line, and
// several values on one line. Lines 0 to 13, then a final LF.
const sampleLines = [
  "Title:  Sample return 2025",
  "",
  "{ --- Filing Status and Dependents --- }",
  "Status  Single  { Single, Married/Joint, Head_of_House }",
  "Blind?  no  { Answer yes or no }",
  "Your_First_Name:",
  "Dependents:\t3",
  "{ --- Self-Employment Income --- }",
  "L1  ;  { Wages, salaries, tips (W-2 box 1) }",
  "   L2a  125.50  ;  { Tax-exempt interest }",
  "L9  ;  { Enter n/a if not applicable; Yes or No }",
  "# local note",
  "12345 ;",
  "CapGains  1000 2000 3000  ;",
];
const sample = sampleLines.join("\n") + "\n";

const filing = "Filing Status and Dependents";
const selfEmployment = "Self Employment Income";

function field(lineIndex: number, key: string, rest: Partial<TemplateField>): TemplateField {
  return {
    id: `${lineIndex}:${key}`,
    key,
    label: key,
    value: "",
    comment: "",
    section: "General",
    lineIndex,
    prefix: "",
    separator: "  ",
    suffix: "",
    kind: "word",
    entries: [],
    description: "",
    ...rest,
  };
}

const sampleFields: TemplateField[] = [
  field(3, "Status", {
    value: "Single",
    comment: "Single, Married/Joint, Head_of_House",
    section: filing,
    suffix: "{ Single, Married/Joint, Head_of_House }",
    description: "Single, Married/Joint, Head_of_House",
  }),
  field(4, "Blind?", {
    value: "no",
    comment: "Answer yes or no",
    section: filing,
    suffix: "{ Answer yes or no }",
    description: "Answer yes or no",
  }),
  field(5, "Your_First_Name:", { label: "Your First Name", section: filing, separator: "\t", kind: "text" }),
  field(6, "Dependents:", { label: "Dependents", value: "3", section: filing, separator: "\t", kind: "text" }),
  field(8, "L1", {
    comment: "Wages, salaries, tips (W-2 box 1)",
    section: selfEmployment,
    suffix: ";  { Wages, salaries, tips (W-2 box 1) }",
    kind: "amounts",
    description: "Wages, salaries, tips (W-2 box 1)",
  }),
  field(9, "L2a", {
    value: "125.50",
    comment: "Tax-exempt interest",
    section: selfEmployment,
    prefix: "   ",
    suffix: ";  { Tax-exempt interest }",
    kind: "amounts",
    entries: [{ value: "125.50", note: "", lineIndex: 9 }],
    description: "Tax-exempt interest",
  }),
  field(10, "L9", {
    comment: "Enter n/a if not applicable; Yes or No",
    section: selfEmployment,
    suffix: ";  { Enter n/a if not applicable; Yes or No }",
    kind: "amounts",
    description: "Enter n/a if not applicable; Yes or No",
  }),
  field(13, "CapGains", {
    value: "1000 2000 3000",
    section: selfEmployment,
    suffix: ";",
    kind: "amounts",
    entries: [{ value: "1000 2000 3000", note: "", lineIndex: 13 }],
  }),
];

function fieldById(text: string, id: string): TemplateField {
  const found = parseTemplate(text).find((f) => f.id === id);
  if (!found) throw new Error(`no field ${id}`);
  return found;
}

describe("sample return", () => {
  const fields = parseTemplate(sample);

  it("reads exactly the value lines, with all their parts", () => {
    expect(fields).toEqual(sampleFields);
  });

  it("groups the fields under their headings", () => {
    expect(groupBySection(fields).map((g) => [g.section, g.fields.map((f) => f.lineIndex)])).toEqual([
      [filing, [3, 4, 5, 6]],
      [selfEmployment, [8, 9, 10, 13]],
    ]);
  });

  it.each([
    ["  WAGES ", [8]],
    ["employment", [8, 9, 10, 13]],
    ["   ", [3, 4, 5, 6, 8, 9, 10, 13]],
    ["l1 l1", [8]],
    ["no such thing", []],
  ])("search %j finds lines %j", (search, lines) => {
    expect(filterFields(fields, search).map((f) => f.lineIndex)).toEqual(lines);
  });

  it.each([
    ["wages", ["L1a", "L1z"]],
    ["w-2", ["L1a"]],
    ["first name", ["Your_First_Name:"]],
    ["NAME first", ["Your_First_Name:"]],
    ["name", ["Your_First_Name:", "Spouse_Name:"]],
    ["spouse first", []],
    ["salaries", ["L1a"]],
    ["household", ["L1z"]],
  ])("search %j finds, by words in any order, %j", (search, keys) => {
    const text = [
      "Title: Words",
      "{ Wages from all W-2 forms, box 1 }",
      "L1a  ;",
      "L1z  ;  { Other earned income }",
      "Your_First_Name:",
      "Spouse_Name:",
    ].join("\n");
    const headings = new Map([["L1a", "Wages, Salaries, Tips"], ["L1z", "Household employee wages"]]);
    expect(filterFields(parseTemplate(text), search, (field) => headings.get(field.key) ?? "").map((f) => f.key)).toEqual(keys);
  });

  it.each([
    [["", "Single", "Married/Joint", "Head_of_House"], "Status"],
    [["Yes", "No"], "Blind?"],
    [["Yes", "No", "n/a"], "L9"],
    [null, "CapGains"],
  ])("offers choices %j for %s", (choices, key) => {
    expect(fieldOptions(fields.find((f) => f.key === key)!)).toEqual(choices);
  });

  it.each([
    ["8:L1", "5000", "L1  5000;  { Wages, salaries, tips (W-2 box 1) }"],
    ["9:L2a", "", "   L2a  ;  { Tax-exempt interest }"],
    ["6:Dependents:", "4", "Dependents:\t4"],
    ["3:Status", "Married/Joint", "Status  Married/Joint  { Single, Married/Joint, Head_of_House }"],
    ["4:Blind?", "Y", "Blind?  Y  { Answer yes or no }"],
  ])("rewriting %s to %j changes only its line", (id, value, line) => {
    const target = fieldById(sample, id);
    const expected = sampleLines.slice();
    expected[target.lineIndex] = line;
    expect(rewriteField(sample, target, value)).toBe(expected.join("\n") + "\n");
  });
});

describe("line helpers", () => {
  it.each([
    ["L1 5 { Wages }", "Wages"],
    ["Note { a } and { b }", "a } and { b"],
    ["L1 } odd { ", ""],
    ["L1 { open only", ""],
    ["L1 close only }", ""],
    ["{\u00a0\ufeff spaced \u3000}", "spaced"],
  ])("commentOf(%j) is %j", (line, comment) => {
    expect(commentOf(line)).toBe(comment);
  });

  it.each([
    ["{ --- Self-Employment Income --- }", "Self Employment Income"],
    ["{ Enter amount --- see note }", "Enter amount see note"],
    ["L1  500  { --- Income --- }", "Income"],
    ["{ ------------ }", ""],
    ["{ -- Income -- }", ""],
    ["--- outside braces ---", ""],
    ["{ ---Tabs\t\tand\u00a0spaces--- }", "Tabs and spaces"],
  ])("sectionHeadingOf(%j) is %j", (line, heading) => {
    expect(sectionHeadingOf(line)).toBe(heading);
  });

  it.each([
    ["  125.50  ;  { note }", "125.50", ";  { note }"],
    ["5 { a; b }", "5", "{ a; b }"],
    [" 1000 2000 3000 ", "1000 2000 3000", ""],
    [";", "", ";"],
    ["", "", ""],
  ])("splitValue(%j) gives %j and %j", (rest, value, suffix) => {
    expect(splitValue(rest)).toEqual({ value, suffix });
  });

  it.each([
    ["a\nb", ["a", "b"]],
    ["a\r\nb\r\n", ["a", "b", ""]],
    ["a\rb\r", ["a\rb\r"]],
    ["a\r\r\nb", ["a\r", "b"]],
    ["", [""]],
  ])("splitLines(%j) is %j", (text, lines) => {
    expect(splitLines(text)).toEqual(lines);
  });

  // The grammar's groups as a field shows them; an empty separator reads as a tab.
  // A key is the whole word the solver compares: every character up to white space, "{" or ";".
  it.each([
    ["L3;", { prefix: "", key: "L3", separator: "\t", value: "", suffix: ";" }],
    ["Dependents:3", { prefix: "", key: "Dependents:3", separator: "\t", value: "", suffix: "" }],
    ["L1(a) 5", { prefix: "", key: "L1(a)", separator: " ", value: "5", suffix: "" }],
    ["A::b", { prefix: "", key: "A::b", separator: "\t", value: "", suffix: "" }],
    ["Rate%  4.5  { percent }", { prefix: "", key: "Rate%", separator: "  ", value: "4.5", suffix: "{ percent }" }],
    ["YourSocSec#: 123-45-6789", { prefix: "", key: "YourSocSec#:", separator: " ", value: "123-45-6789", suffix: "" }],
    ["Sched_L5b(i){ note }", { prefix: "", key: "Sched_L5b(i)", separator: "\t", value: "", suffix: "{ note }" }],
    ["Trades-A/D ;", { prefix: "", key: "Trades-A/D", separator: " ", value: "", suffix: ";" }],
    ["L\u00e9v\u00e9e\u00a05", { prefix: "", key: "L\u00e9v\u00e9e", separator: "\t", value: "5", suffix: "" }],
    ["\ufeff\t Key_#+/&.-? \t x", { prefix: "\ufeff\t ", key: "Key_#+/&.-?", separator: " \t ", value: "x", suffix: "" }],
    ["1L 5", null],
    ["_L 5", null],
    ["L1 5\r", null],
    ["L1 5\u2028", null],
    ["L1\u2029", null],
    ["\rL1 5", { prefix: "\r", key: "L1", separator: " ", value: "5", suffix: "" }],
  ])("the line %j reads as %j", (line, parts) => {
    const [field] = parseTemplate(line);
    expect(field ? { prefix: field.prefix, key: field.key, separator: field.separator, value: field.value, suffix: field.suffix } : null).toEqual(parts);
  });
});

describe("reading edge cases", () => {
  const keysOf = (text: string) => parseTemplate(text).map((f) => f.key);

  it.each([
    ["empty text", ""],
    ["blank lines and notes only", "\n  \n{ a comment }\n} closing\n# note\n ; \n\t\n"],
    ["title only", "Title: Return\n"],
    ["numbers only", "123 456\n-5 ;\n"],
  ])("%s yields no fields", (_, text) => {
    expect(parseTemplate(text)).toEqual([]);
  });

  it("a heading on a key line sets the section and yields no field", () => {
    const fields = parseTemplate("L1  500  { --- Income --- }\nL2 7\n");
    expect(fields.map((f) => [f.key, f.section])).toEqual([["L2", "Income"]]);
  });

  it("a comment of hyphens only is no heading and stays the field's comment", () => {
    const fields = parseTemplate("{ --- First --- }\n{ ------------ }\nL1 5 { ------------ }\n");
    expect(fields.map((f) => [f.key, f.comment, f.section])).toEqual([["L1", "------------", "First"]]);
  });

  it("leaves out only the exact key Title:", () => {
    expect(keysOf("Title: x\nTitle 2025\ntitle: x\nTITLE: y\nTitle:: z\n")).toEqual([
      "Title",
      "title:",
      "TITLE:",
    ]);
  });

  it("follows a comment over several lines: its lines are no fields, and it describes its key", () => {
    const fields = parseTemplate("L1  ;  { Wages from all jobs,\n  including tips }\n");
    expect(fields.map((f) => [f.key, f.value, f.comment, f.description])).toEqual([
      ["L1", "", "", "Wages from all jobs, including tips"],
    ]);
  });

  it("treats a byte-order mark as prefix and puts it back on rewrite", () => {
    const text = "\ufeffL1  5  ;\nL2 6\n";
    const [first] = parseTemplate(text);
    expect([first.prefix, first.key, first.value]).toEqual(["\ufeff", "L1", "5"]);
    expect(rewriteField(text, first, "9")).toBe("\ufeffL1  9  ;\nL2 6\n");
  });

  it.each([
    ["lines ended by CR alone form one line", "L1 5\rL2 6\rL3 7\r", []],
    ["a last line ending in CR", "L1 5\nL2 6\r", ["L1"]],
    ["CR LF ends a line", "L1 5\r\nL2 6\r\n", ["L1", "L2"]],
    ["CR before the key is prefix", "\rL1 5\n", ["L1"]],
    ["line separator after the key", "L1 5\u2028\nL2 \u2029\nL3 x\n", ["L3"]],
  ])("%s", (_, text, keys) => {
    expect(keysOf(text)).toEqual(keys);
  });

  it.each([
    ["{ Y/N }", "", null],
    // A one-word line holding a yes/no answer is a yes/no question, whatever its comment.
    ["", "Yes", ["Yes", "No"]],
    ["", "maybe", null],
    ["Enter yes for a nonresident spouse", "", ["Yes", "No"]],
    ["YES or NO, N/A allowed", "", ["Yes", "No", "n/a"]],
    ["not applicable", "yes", ["Yes", "No"]],
    ["n/a", "no", ["Yes", "No", "n/a"]],
  ])("comment %j with value %j offers %j", (comment, value, choices) => {
    expect(fieldOptions(field(0, "Q", { comment, value }))).toEqual(choices);
  });

  it("a yes/no field whose yes came from the value turns free text once blanked", () => {
    const text = "Spouse_Blind?  yes  { Enter no if unsure }\n";
    const [before] = parseTemplate(text);
    expect(fieldOptions(before)).toEqual(["Yes", "No"]);
    const [after] = parseTemplate(rewriteField(text, before, ""));
    expect([after.value, fieldOptions(after)]).toEqual(["", null]);
  });

  it("joins sections of equal text into one group at the first place", () => {
    const text = "A 1\n{ --- X --- }\nB 2\n{ --- Y --- }\nC 3\n{ --- X --- }\nD 4\n{ --- Empty --- }\n";
    expect(groupBySection(parseTemplate(text)).map((g) => [g.section, g.fields.map((f) => f.key)])).toEqual([
      ["General", ["A"]],
      ["X", ["B", "D"]],
      ["Y", ["C"]],
    ]);
  });
});

describe("rewriting edge cases", () => {
  it("finds the field's line by counting when the line starts given are of another text", () => {
    const before = "A 1\nB 2\n";
    const { fields, lineStarts } = readTemplate(before);
    const b = fields[1];
    expect(lineStarts.of(before, b.lineIndex)).toBe(4);
    // A line put in above moves every line down: the starts of the text before no longer hold.
    const after = "X\nA 1\nB 2\n";
    expect(lineStarts.of(after, b.lineIndex)).toBe(-1);
    expect(rewriteField(after, b, "5", lineStarts)).toBe("X\nB 5\nB 2\n");
    expect(setFieldEntries(after, { ...b, kind: "amounts" }, [{ value: "5", note: "" }], lineStarts)).toBe(after);
  });

  it("writes a value with ; as entered and cuts it there on the next reading", () => {
    const target = fieldById(sample, "8:L1");
    const again = fieldById(rewriteField(sample, target, "5;6"), "8:L1");
    expect([again.value, again.suffix]).toEqual(["5", ";6;  { Wages, salaries, tips (W-2 box 1) }"]);
  });

  it.each([
    ["A 1\r\nB 2\r\nC 3\r\n", "1:B", "A 1\r\nB 9\r\nC 3\r\n"],
    ["A 1\nB 2\r\nC 3", "2:C", "A 1\nB 2\r\nC 9"],
    ["A 1\r\r\nB 2\r\n\r\n", "1:B", "A 1\r\r\nB 9\r\n\r\n"],
    ["A 1\nB 2\nC 3\n", "0:A", "A 9\nB 2\nC 3\n"],
  ])("keeps every line ending of %j as it was", (text, id, expected) => {
    expect(rewriteField(text, fieldById(text, id), "9")).toBe(expected);
  });

  // A value written before a comment never touches it, and the spacing that was there stays.
  it.each([
    ["Status  { Single, Married/Joint }\n", "Married/Joint", "Status  Married/Joint { Single, Married/Joint }\n"],
    ["Status ?\t{ Single }\n", "Married/Joint", "Status Married/Joint\t{ Single }\n"],
    ["YourName: Ada   { first }\n", "Ada B.", "YourName: Ada B.   { first }\n"],
    ["Status ?\t{ Single }\n", "", "Status { Single }\n"],
    ["L1 5;\n", "9", "L1 9;\n"],
  ])("rewrites %j to %j keeping the value apart from its comment", (text, value, expected) => {
    expect(rewriteField(text, fieldById(text, `0:${text.split(/[ \t]/)[0]}`), value)).toBe(expected);
  });

  it.each([
    ["a line past the end", "A 1\r\nB 2", 7],
    ["an empty line", "A 1\r\n\r\nB 2", 1],
    ["a negative line number", "A 1\r\n", -1],
  ])("gives the text back unchanged for %s", (_, text, lineIndex) => {
    expect(rewriteField(text, field(lineIndex, "A", {}), "9")).toBe(text);
  });

  // The line is found in the text given, whatever text was read last: another one
  // with the same line moved, or the same words in another string.
  it.each([
    ["lines added above", "A 1\nB 2\n", "B", "XX 0\nY 0\nA 1\nB 2\n", "XX 0\nB 9\nA 1\nB 2\n"],
    ["lines taken away above", "X 0\nY 0\nA 1\n", "A", "A 1\n", "A 1\n"],
    ["a longer line above", "Q 1\nA 1\n", "A", "Q 1234\nA 1\n", "Q 1234\nA 9\n"],
    ["a shorter line above", "Q 1234\nA 1\n", "A", "Q 1\nA 1\n", "Q 1\nA 9\n"],
    ["the same words in another string", "Q 1\nA 1\n", "A", ["Q 1\n", "A 1\n"].join(""), "Q 1\nA 9\n"],
    ["CR LF instead of LF", "Q 1\nA 1\n", "A", "Q 1\r\nA 1\r\n", "Q 1\r\nA 9\r\n"],
  ])("writes into the given text after reading another one with %s", (_, read, key, written, expected) => {
    const target = parseTemplate(read).find((f) => f.key === key)!;
    expect(rewriteField(written, target, "9")).toBe(expected);
  });
});

// Texts built from the pieces templates are made of, so that generated lines
// often are value lines, headings or near misses.
const piece = fc.constantFrom(
  "L1", "Status", "Title:", "Dep:", "a", "Z9", "_", "?", ":", "#", "-", "---", "(", "5", "1000",
  " ", "  ", "\t", "\ufeff", "\u00a0", "\u3000", "\u2028", "\u2029", "\r", "\u0085", "\u200b",
  "{", "}", ";", "yes", "no", "n/a", "é", "\ud83d\ude00",
);
const lineArb = fc.oneof(
  { weight: 4, arbitrary: fc.array(piece, { maxLength: 8 }).map((p) => p.join("")) },
  { weight: 1, arbitrary: fc.string({ unit: "binary", maxLength: 12 }).map((s) => s.replaceAll("\n", "")) },
);
const textArb = fc
  .tuple(fc.array(fc.tuple(lineArb, fc.constantFrom("\n", "\r\n")), { maxLength: 10 }), lineArb)
  .map(([lines, last]) => lines.map(([line, end]) => line + end).join("") + last);

const grammar = /^(\s*)([A-Za-z][^\s{;]*)([ \t]*)(.*)$/;

/** For each line, whether it starts inside a comment, read as the solvers read: "{" up to the next "}". */
function commentStarts(text: string): boolean[] {
  const starts = [false];
  let inside = false;
  for (const char of text) {
    if (char === "\n") starts.push(inside);
    else if (inside) inside = char !== "}";
    else inside = char === "{";
  }
  return starts;
}

/**
 * The words outside comments from text[from] on, by line, up to the first ";"
 * outside comments, and the line of that ";" (the last line when there is none).
 */
function wordsUpToSemicolon(text: string, from: number, line: number): { words: Map<number, string[]>; end: number; closed: boolean } {
  const words = new Map<number, string[]>();
  let inside = false;
  let word = "";
  const flush = () => {
    if (word !== "") words.set(line, [...(words.get(line) ?? []), word]);
    word = "";
  };
  for (let at = from; at < text.length; at++) {
    const char = text[at];
    if (inside) {
      if (char === "}") inside = false;
      if (char === "\n") line++;
      continue;
    }
    if (char === "{" || char === ";" || /\s/.test(char)) flush();
    if (char === ";") return { words, end: line, closed: true };
    if (char === "{") inside = true;
    else if (char === "\n") line++;
    else if (!/\s/.test(char)) word += char;
  }
  flush();
  return { words, end: line, closed: false };
}

function lineStarts(text: string): number[] {
  const starts = [0];
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  return starts;
}

const isList = (f: TemplateField) => f.kind === "amounts" || f.kind === "records";

describe("properties", () => {
  // The reading rules applied line by line with the grammar itself, as plainly
  // as they are stated, leaving out the lines inside comments over several lines.
  function readByRules(text: string): TemplateField[] {
    const fields: TemplateField[] = [];
    const inComment = commentStarts(text);
    let section = "General";
    splitLines(text).forEach((line, lineIndex) => {
      if (inComment[lineIndex]) return;
      const heading = sectionHeadingOf(line);
      if (heading !== "") {
        section = heading;
        return;
      }
      const trimmed = line.trim();
      if (trimmed === "" || trimmed === ";" || /^[{}#]/.test(trimmed)) return;
      const m = grammar.exec(line);
      if (m === null || m[2].startsWith("Title:")) return;
      const { value, suffix } = splitValue(m[4]);
      fields.push({
        id: `${lineIndex}:${m[2]}`,
        key: m[2],
        label: m[2].replace(/:$/, "").replaceAll("_", " "),
        value,
        comment: commentOf(line),
        section,
        lineIndex,
        prefix: m[1],
        separator: m[3] === "" ? "\t" : m[3],
        suffix,
        kind: "word",
        entries: [],
        description: "",
      });
    });
    return fields;
  }

  const lineMembers = ({ kind: _k, entries: _e, description: _d, ...members }: TemplateField) => members;

  /**
   * Every field reads its line as the line-by-line rules do; a line those rules
   * make a field is no field only when a list above owns it; and every list's
   * entries hold exactly the words down to its ";", each line's in its own entry.
   */
  function expectAgreement(text: string): void {
    const fields = parseTemplate(text);
    const owned = new Set<number>();
    const starts = lineStarts(text);
    const entries: unknown[] = [];
    const words: unknown[] = [];
    for (const f of fields.filter(isList)) {
      const read = wordsUpToSemicolon(text, starts[f.lineIndex] + f.prefix.length + f.key.length, f.lineIndex);
      for (let line = f.lineIndex + 1; line <= read.end; line++) owned.add(line);
      entries.push(f.entries.map((e) => [e.lineIndex, e.value.split(" ")]));
      words.push([...read.words.entries()]);
    }
    expect(entries).toEqual(words);
    const byRules = readByRules(text).filter((f) => !owned.has(f.lineIndex));
    expect(fields.map(lineMembers)).toEqual(byRules.map(lineMembers));
  }

  it("reading agrees with the rules applied line by line", () => {
    fc.assert(
      fc.property(fc.oneof(textArb, fc.string({ unit: "binary" })), expectAgreement),
      { numRuns: 3000 },
    );
  });

  it("reading agrees with the rules on headings", () => {
    const gapOrWord = fc.constantFrom("A", "b1", "é", "-", "--", " ", "  ", "\t", "\u00a0", "\u3000", "\ufeff", "}");
    const comment = fc
      .tuple(fc.array(gapOrWord, { maxLength: 6 }), fc.array(gapOrWord, { maxLength: 6 }))
      .map(([before, after]) => [...before, "---", ...after].join(""));
    fc.assert(
      fc.property(comment, (c) => expectAgreement(`L0 1\n{${c}}\nL2 {${c}}\nL3 3`)),
      { numRuns: 2000 },
    );
  });

  it("reading agrees with the rules around every code unit", () => {
    // Each code unit as prefix, inside and around value and comment, and at a line's end.
    const lines = (c: string) => `${c}L_1:${c}5${c};{${c}a${c}}${c}\nK${c}x${c}{ -${c}-- }\nL2 {${c}---${c}}\nZ 1${c}`;
    for (let block = 0; block < 0x10000; block += 0x1000) {
      const units = Array.from({ length: 0x1000 }, (_, i) => String.fromCharCode(block + i)).filter((c) => c !== "\n");
      expectAgreement(units.map(lines).join("\n"));
    }
  }, 60_000);

  // Returns as users write them: list keys with their words on the lines below,
  // notes, comments over several lines, records with "~" and codes, CR LF or LF.
  const listLine = fc.constantFrom(
    "L7\t52000.00\t{ Acme }", "\t12000.00\t{ Beta,", "  second job }", "\t\t;", "L8 ;", "L9   75 ; { Interest }",
    "Trades\t-900.00\t3-14-24\t{ 10 ABC }", "\t 1210.00\t9-30-25", "\t ~\t~", "", "{ -- Wages -- }",
    "{ Enter for each: $Cost Date,", "  $Proceeds Date }", "S12\t\t{ State wages }", "\t48000", "Status  Single", "Name:  Ada",
    "{ --- Income --- }", "# note", "\t5 { a } 6 ; { b", "} 7", "L10 { x } 8", "Q?  no  { yes or no }",
  );
  const listText = fc
    .tuple(fc.array(listLine, { minLength: 1, maxLength: 14 }), fc.constantFrom("\n", "\r\n"), fc.boolean())
    .map(([lines, eol, last]) => lines.join(eol) + (last ? eol : ""));

  it("every word down to a list's ; is in exactly one entry, and no other line is lost", () => {
    fc.assert(fc.property(listText, expectAgreement), { numRuns: 2000 });
  });

  it("setFieldEntries with a field's own entries gives the text back", () => {
    fc.assert(
      fc.property(listText, (text) => {
        const { fields, lineStarts } = readTemplate(text);
        for (const f of fields.filter(isList)) {
          expect(setFieldEntries(text, f, f.entries)).toBe(text);
          expect(setFieldEntries(text, f, f.entries, lineStarts)).toBe(text);
        }
      }),
      { numRuns: 2000 },
    );
  });

  it("setFieldEntries writes the entries asked for and keeps every line outside the field", () => {
    const entry = fc.record({
      // Not led by a letter: such a line right below a key reads as the next key.
      value: fc.constantFrom("5", "1,200.50", "-3 1-2-25", "~ ~", "7 W", "$8"),
      note: fc.constantFrom("", "Acme", "second job", "a { b } c", "see --- below"),
    });
    const edit = fc.array(fc.oneof(entry, fc.nat()), { maxLength: 5 });
    fc.assert(
      fc.property(listText, fc.nat(), edit, (text, pick, wanted) => {
        const lists = parseTemplate(text).filter(isList);
        fc.pre(lists.length > 0);
        const f = lists[pick % lists.length];
        // A number keeps one of the field's own entries, the others are new.
        const entries = wanted.map((w) => (typeof w === "number" ? f.entries[w % Math.max(1, f.entries.length)] : w)).filter((e) => e !== undefined);
        // A line led by a letter right below a key reads as the next key, wherever it comes from.
        fc.pre(entries.every((e) => !/^[A-Za-z]/.test(e.value)));
        const starts = lineStarts(text);
        const { end, closed } = wordsUpToSemicolon(text, starts[f.lineIndex] + f.prefix.length + f.key.length, f.lineIndex);
        // A list never closed by its ";" is no list once its lines below the key are gone.
        fc.pre(closed);
        const next = setFieldEntries(text, f, entries);
        const again = parseTemplate(next).find((g) => g.lineIndex === f.lineIndex);
        expect(again?.key).toBe(f.key);
        // A note written anew goes between braces, so braces in it are written as parentheses.
        const braces = (note: string) =>
          note.replace(/[\r\n\u2028\u2029]+/g, " ").replaceAll("{", "(").replaceAll("}", ")").replace(/-{3,}/g, "--").trim();
        expect(again?.entries.map((e) => [e.value, braces(e.note)])).toEqual(entries.map((e) => [e.value, braces(e.note)]));
        // The lines before the key and after the list's last line stay byte for byte.
        const before = text.slice(0, starts[f.lineIndex]);
        const after = end + 1 < starts.length ? text.slice(starts[end + 1]) : "";
        expect(next.startsWith(before)).toBe(true);
        expect(next.endsWith(after)).toBe(true);
      }),
      { numRuns: 2000 },
    );
  });

  it("reading never throws and every field describes its own line", () => {
    fc.assert(
      fc.property(fc.oneof(textArb, fc.string({ unit: "binary" })), (text) => {
        const lines = splitLines(text);
        for (const f of parseTemplate(text)) {
          const line = lines[f.lineIndex];
          expect(f.id).toBe(`${f.lineIndex}:${f.key}`);
          expect(line.startsWith(f.prefix + f.key)).toBe(true);
          expect(line.endsWith(f.suffix)).toBe(true);
          expect(f.value).toBe(f.value.trim());
          expect(/[;{]/.test(f.value)).toBe(false);
        }
      }),
      { numRuns: 1000 },
    );
  });

  const valueArb = fc
    .oneof(
      fc.array(fc.constantFrom("5", "Yes", "a b", "}", "-", "---", ":", "#", " ", "\u00a0", "é", "\r"), {
        maxLength: 5,
      }).map((p) => p.join("")),
      fc.string({ unit: "binary", maxLength: 8 }),
    )
    .filter((v) => !/[;{\r\n\u2028\u2029]/.test(v) && v === v.trim());

  it("a rewritten value reads back on its line and no other line changes", () => {
    const withFields = textArb
      .map((text) => ({ text, ...readTemplate(text) }))
      .filter(({ fields }) => fields.length > 0);
    fc.assert(
      fc.property(withFields, fc.nat(), valueArb, fc.boolean(), ({ text, fields, lineStarts }, pick, value, known) => {
        const target = fields[pick % fields.length];
        const next = rewriteField(text, target, value, known ? lineStarts : undefined);
        const again = parseTemplate(next).find((f) => f.lineIndex === target.lineIndex);
        expect(again?.value).toBe(value);
        expect(again?.key).toBe(target.key);
        // Every other line stays as it was, its line ending included.
        const expected = text.split("\n");
        const changed = next.split("\n")[target.lineIndex];
        expect(changed.endsWith("\r")).toBe(expected[target.lineIndex].endsWith("\r") && target.lineIndex < expected.length - 1);
        expected[target.lineIndex] = changed;
        expect(next.split("\n")).toEqual(expected);
      }),
      { numRuns: 1000 },
    );
  });
});
