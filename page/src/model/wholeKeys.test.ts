// @vitest-environment node
// Keys as the solvers compare them: one whole word, every character up to white
// space, "{" or ";". Reading, rewriting, carrying and search all keep the whole word.
import { describe, expect, it } from "vitest";
import { carryValues, templateModel } from "./carryValues";
import { filterFields, parseTemplate, rewriteField, setFieldEntries } from "./template";

// A made-up state-like return whose keys hold "%", "#", "/", "(" and ":" inside.
const RETURN = [
  "Title:  Made-up State Return 2025",
  "YourSocSec#:  123-45-6789",
  "Rate%\t4.5\t{ Part-year rate }",
  "Sched_L5b(i)  100 ;  { Adjustment }",
  "Trades-A/D    { Enter for each: Date, $Amount }",
  "        3-1-25   200",
  "        ;",
  "Wages/Tips   1000.00  { Acme }",
  "             250.00   { Beta }",
  "             ;",
  "Ratio:1  7",
  "",
].join("\n");

const byKey = (text: string, key: string) => {
  const field = parseTemplate(text).find((candidate) => candidate.key === key);
  if (field === undefined) throw new Error(`no field ${key}`);
  return field;
};

describe("whole keys", () => {
  it("reads every key whole, with its own kind and value", () => {
    const read = parseTemplate(RETURN).map(({ key, kind, value, entries }) => [key, kind, value, entries.map((e) => e.value)]);
    expect(read).toEqual([
      ["YourSocSec#:", "text", "123-45-6789", []],
      ["Rate%", "word", "4.5", []],
      ["Sched_L5b(i)", "amounts", "100", ["100"]],
      ["Trades-A/D", "records", "", ["3-1-25 200"]],
      ["Wages/Tips", "amounts", "1000.00", ["1000.00", "250.00"]],
      // A ":" inside a word makes no text line: the solver compares "Ratio:1" whole.
      ["Ratio:1", "word", "7", []],
    ]);
  });

  // Each edit writes the line back beginning with exactly the key it read.
  it.each([
    ["Rate%", "5", "Rate%\t5\t{ Part-year rate }"],
    ["YourSocSec#:", "987-65-4321", "YourSocSec#:  987-65-4321"],
    ["Ratio:1", "8", "Ratio:1  8"],
  ])("rewriting %s keeps the whole key", (key, value, line) => {
    const text = rewriteField(RETURN, byKey(RETURN, key), value);
    expect(text.split("\n")[byKey(RETURN, key).lineIndex]).toBe(line);
    expect(byKey(text, key).value).toBe(value);
  });

  it.each([
    ["Sched_L5b(i)", [{ value: "120", note: "" }], "Sched_L5b(i)  120 ;  { Adjustment }"],
    ["Wages/Tips", [{ value: "900.00", note: "Acme", lineIndex: 7 }, { value: "250.00", note: "Beta", lineIndex: 8 }], "Wages/Tips   900.00  { Acme }"],
    ["Trades-A/D", [{ value: "3-2-25 210", note: "", lineIndex: 5 }], "Trades-A/D    { Enter for each: Date, $Amount }"],
  ])("rewriting the entries of %s keeps the whole key", (key, entries, keyLine) => {
    const field = byKey(RETURN, key);
    const text = setFieldEntries(RETURN, field, entries);
    expect(text).not.toBe(RETURN);
    expect(text.split("\n")[field.lineIndex]).toBe(keyLine);
    expect(byKey(text, key).entries.map((e) => e.value)).toEqual(entries.map((e) => e.value));
  });

  it("carries every value between returns keyed by whole words", () => {
    const blank = RETURN.replace("123-45-6789", "")
      .replace("4.5", "0")
      .replace("100 ;", ";")
      .replace("        3-1-25   200\n", "")
      .replace(/1000\.00 {2}\{ Acme \}\n {13}250\.00 {3}\{ Beta \}\n {13};/, ";")
      .replace("Ratio:1  7", "Ratio:1  0");
    const outcome = carryValues(blank, RETURN, templateModel, (change) => !change.namesFile);
    expect(outcome.unplaced).toEqual([]);
    expect(outcome.carried).toBe(6);
    const values = (text: string) => parseTemplate(text).map(({ key, value, entries }) => [key, value, entries.map((e) => e.value)]);
    expect(values(outcome.text)).toEqual(values(RETURN));
  });

  it("takes no word inside a list or a comment for a key", () => {
    const text = [
      "{ Notes: Rate%  5 is last year's,",
      "  YourSocSec#: none }",
      "Trades-A/D  -900 3-14-24",
      "   1210 9-30-25",
      "   W/X(1)  10.00",
      "   ;",
      "Rate%  4",
      "",
    ].join("\n");
    expect(parseTemplate(text).map(({ key, entries }) => [key, entries.map((e) => e.value)])).toEqual([
      ["Trades-A/D", ["-900 3-14-24", "1210 9-30-25", "W/X(1) 10.00"]],
      ["Rate%", []],
    ]);
  });

  it.each([
    ["rate%", ["Rate%"]],
    ["#", ["YourSocSec#:"]],
    ["a/d", ["Trades-A/D"]],
    ["l5b(i)", ["Sched_L5b(i)"]],
  ])("searching %j finds %j", (search, keys) => {
    expect(filterFields(parseTemplate(RETURN), search).map((f) => f.key)).toEqual(keys);
  });
});
