// @vitest-environment node
import { describe, expect, it } from "vitest";
import { entryFlags, isRecordDate } from "./entryChecks";
import { faultPlace } from "./faultPlace";
import { parseTemplate } from "./template";

const byKey = (text: string, key: string) => parseTemplate(text).find((field) => field.key === key)!;
const flagsOf = (text: string, key: string) => entryFlags(text.split("\n"), byKey(text, key)).map((flag) => flag && [flag.word, flag.message]);

const STRADDLES = "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\nL10   { 20 sh ABC }   1-2-25   2-10-25\n  1000  1100\n";

describe("what the solver would refuse, on the entry itself", () => {
  it.each<[string, string, string, ([string, string] | null)[]]>([
    ["amounts that are all numbers", "L2b  100 { first }\n  12  { second }\n  ;\n", "L2b", [null, null]],
    [
      "a word that is no number",
      "L2b  100\n  12,34\n  ;\n",
      "L2b",
      [null, ["12,34", '"12,34" is not a number, so the solver stops here.']],
    ],
    [
      "a note right after another note's brace",
      "L2b  100 { first }\n  12 { second }{two}\n  ;\n",
      "L2b",
      [null, ["{two}", 'The solver reads "{two}" as a value, not a note: put a space before its "{".']],
    ],
    ["a space before the second note", "L2b  100 { first }\n  12 { second } {two}\n  ;\n", "L2b", [null, null]],
    [
      "a brace that closes no note",
      "L2b  100 { a {b} c }\n  ;\n",
      "L2b",
      [["}", 'The solver reads "}" as a value: its "}" closes no note.']],
    ],
    [
      "a record date written year first",
      "{ Enter for each: $Cost Date, $Proceeds Date }\nTrades  -900 2025-03-14\n  1210 9-30-25\n  ;\n",
      "Trades",
      [["2025-03-14", '"2025-03-14" is not a date written month-day-year (such as 3-14-25), so the solver stops here.'], null],
    ],
    [
      "a record amount that is no number",
      "{ Enter for each: $Cost Date, $Proceeds Date }\nTrades  -900 3-14-25\n  12O0 9-30-25\n  ;\n",
      "Trades",
      [null, ["12O0", '"12O0" is not a number, so the solver stops here.']],
    ],
    ["records with ~ and date words", "{ Enter for each: $Cost Date, $Proceeds Date }\nTrades  ~ various-long\n  1210 12/31/2025\n  ;\n", "Trades", [null, null]],
    ["records with their descriptions", `${STRADDLES}  { 5 sh XYZ } 3-4-25 5-6-25\n  400 380\n  ;\n`, "L10", [null, null, null, null]],
    [
      "a record without its description",
      `${STRADDLES}  3-4-25 5-6-25 { 5 sh XYZ }\n  400 380\n  ;\n`,
      "L10",
      [null, null, ["", 'This record\'s Description is missing: the solver needs it as a note in column (a), before "3-4-25".'], null],
    ],
  ])("%s", (_name, text, key, flags) => {
    expect(flagsOf(text, key)).toEqual(flags);
  });

  it.each([
    ["3-14-25", true],
    ["12/31/2025", true],
    ["inherited", true],
    ["13-1-25", false],
    ["2025-03-14", false],
    ["3-14", false],
  ])("%s is a record date: %s", (word, date) => {
    expect(isRecordDate(word)).toBe(date);
  });
});

describe("the entry a solver's reason names", () => {
  const TEXT = [
    "L2a  5 ;",
    "L2b  100 { first }",
    "  12 { second }{two}",
    "  7",
    "  ;",
    `${STRADDLES}  3-4-25 5-6-25\n  400 380\n  ;`,
    "Status  Single",
    "",
  ].join("\n");
  const fields = parseTemplate(TEXT);
  it.each<[string, string | null, number | null]>([
    ["Bad float '{two}', reading L2b", "L2b", 1],
    ["Bad float '7x', reading L2b", "L2b", null],
    ["Expected comment, L10 entry#2, column (a)", "L10", 2],
    ["Expected comment, L10 entry#1, column (a)", "L10", 0],
    ["ERROR1: Found 'Status' when expecting 'L11'", "Status", null],
    ["Bad float 'x', reading L99", null, null],
  ])("%s leads to %s, entry %s", (line, key, entry) => {
    const keys = [...line.matchAll(/'([^']+)'/g)].map((m) => m[1]).slice(line.startsWith("ERROR") ? 0 : 1);
    const place = faultPlace(TEXT, fields, { line, keys: line.startsWith("ERROR") ? keys : [] });
    expect(place === undefined ? null : [place.field.key, place.entry]).toEqual(key === null ? null : [key, entry]);
  });
});
