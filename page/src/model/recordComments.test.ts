// @vitest-environment node
// Record lists whose "Enter for each:" line names a description column: the solver
// reads that description as a comment in its place among the record's words, so an
// edit of one record keeps each comment where it stood and leaves every other line as it was.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { carryValues, templateModel } from "./carryValues";
import type { EntryText } from "./entries";
import { entryFlags } from "./entryChecks";
import { recordColumns } from "./recordColumns";
import { parseTemplate, setFieldEntries } from "./template";

const STRADDLES = [
  "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }",
  "L10   { 20 sh ABC }   1-2-25   2-10-25",
  "                      1000     1100",
  "      { 5 sh XYZ }    3-4-25   5-6-25",
  "                      400      380",
  "      ;",
  "L11   5 ;",
  "",
].join("\n");

// The description in the middle of each record, on one line.
const GIFTS = ["{ Enter for each: Date, Description, $Amount }", "Gifts  3-1-25  { to Ann }  200", "       4-1-25  { to Bo }   50", "       ;", ""].join("\n");

type Edit = (entries: EntryText[]) => EntryText[];
const at = (position: number, change: Partial<EntryText>): Edit => (entries) =>
  entries.map((entry, i) => (i === position ? { ...entry, ...change } : entry));

function edited(text: string, key: string, edit: Edit): string {
  const field = parseTemplate(text).find((candidate) => candidate.key === key)!;
  return setFieldEntries(text, field, edit(field.entries.map(({ value, note, lineIndex }) => ({ value, note, lineIndex }))));
}

/** The text with the given lines replaced (null drops a line) and lines inserted before an index. */
function withLines(text: string, replaced: Record<number, string | null>, inserted: Record<number, string[]> = {}): string {
  return text
    .split("\n")
    .flatMap((line, index) => [...(inserted[index] ?? []), ...(replaced[index] === null ? [] : [replaced[index] ?? line])])
    .join("\n");
}

describe("record comments in place", () => {
  it("reads the description column and where it stands", () => {
    expect(recordColumns("Enter for each: Description, DateIn, DateOut, $Sales, $Cost")).toEqual({
      words: ["DateIn", "DateOut", "$Sales", "$Cost"],
      comment: { name: "Description", letter: "a", before: 0 },
    });
    expect(recordColumns("Enter for each: Date, Description, $Amount")?.comment).toEqual({ name: "Description", letter: "b", before: 1 });
    expect(recordColumns("Enter for each:  $Cost Date, $Proceeds Date, Code $Adjustment")).toEqual({
      words: ["$Cost", "Date", "$Proceeds", "Date", "Code", "$Adjustment"],
      comment: null,
    });
    expect(recordColumns("Wages from W-2s")).toBeNull();
  });

  it.each([
    [
      "the next line's sentence, joined to the last item",
      "Sales: Enter for each:  $Cost Date_acquired, $Proceeds Date_sold, Code $Adjustment Costs as negative amounts, dates as month-day-year.",
      ["$Cost", "Date_acquired", "$Proceeds", "Date_sold", "Code", "$Adjustment"],
    ],
    ["a one-word last item before the sentence", "Enter for each: Date, $Amount as on the receipt, or an estimate.", ["Date", "$Amount"]],
    ["a sentence in lower case after the last item", "Enter for each: $Cost Date, $Proceeds Date and nothing else", ["$Cost", "Date", "$Proceeds", "Date"]],
    ["a first item that is a sentence names no columns", "Enter for each sale the cost and the date, in that order", null],
  ])("ends the columns where the hint's list does: %s", (_name, description, words) => {
    expect(recordColumns(description)?.words ?? null).toEqual(words);
  });

  it("finds every column of the shipped US 1040's capital gains records", () => {
    const text = readFileSync(fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt", import.meta.url)), "utf8");
    const field = parseTemplate(text).find((f) => f.key === "SchD_Trades")!;
    expect(recordColumns(field.description)).toEqual({ words: ["$Cost", "Date_acquired", "$Proceeds", "Date_sold", "Code", "$Adjustment"], comment: null });
  });

  it.each<[string, string, string, Edit, Record<number, string | null>, Record<number, string[]>?]>([
    ["the first record's date on the key line", STRADDLES, "L10", at(0, { value: "1-3-25 2-10-25" }), { 1: "L10   { 20 sh ABC }   1-3-25   2-10-25" }],
    ["a record's amounts on their own line", STRADDLES, "L10", at(1, { value: "1000 1150" }), { 2: "                      1000     1150" }],
    ["the second record's date", STRADDLES, "L10", at(2, { value: "3-4-25 5-7-25" }), { 3: "      { 5 sh XYZ }    3-4-25   5-7-25" }],
    ["the second record's description", STRADDLES, "L10", at(2, { note: "5 sh XYZW" }), { 3: "      { 5 sh XYZW }    3-4-25   5-6-25" }],
    ["the first record's description taken off", STRADDLES, "L10", at(0, { note: "" }), { 1: "L10   1-2-25   2-10-25" }],
    ["a word less and a word more", STRADDLES, "L10", at(0, { value: "1-2-25" }), { 1: "L10   { 20 sh ABC }   1-2-25" }],
    ["the last record removed", STRADDLES, "L10", (entries) => entries.slice(0, 2), { 3: null, 4: null }],
    [
      "a record added at the end, its description first",
      STRADDLES,
      "L10",
      (entries) => [...entries, { value: "6-1-25 7-1-25 50 40", note: "1 sh Q" }],
      {},
      { 5: ["                      { 1 sh Q }  6-1-25 7-1-25 50 40"] },
    ],
    ["an amount where the description stands second", GIFTS, "Gifts", at(1, { value: "4-1-25 55" }), { 2: "       4-1-25  { to Bo }   55" }],
    ["a description where it stands second", GIFTS, "Gifts", at(0, { note: "to Ann B." }), { 1: "Gifts  3-1-25  { to Ann B. }  200" }],
    [
      "a record added where the description stands second",
      GIFTS,
      "Gifts",
      (entries) => [...entries, { value: "5-1-25 10", note: "to Cy" }],
      {},
      { 3: ["       5-1-25  { to Cy }  10"] },
    ],
  ])("changing %s keeps every comment in place", (_name, text, key, edit, replaced, inserted) => {
    const result = edited(text, key, edit);
    expect(result).toBe(withLines(text, replaced, inserted));
  });

  it("carries such records into a blank form with each description in its column", () => {
    const blank = "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\nL10\n      ;\nL11   ;\n";
    const outcome = carryValues(blank, STRADDLES, templateModel, (change) => !change.namesFile);
    expect(outcome.unplaced).toEqual([]);
    expect(outcome.text.split("\n").slice(1, 6)).toEqual([
      "L10\t{ 20 sh ABC }  1-2-25 2-10-25",
      "      1000 1100",
      "      { 5 sh XYZ }  3-4-25 5-6-25",
      "      400 380",
      "      ;",
    ]);
    const l10 = parseTemplate(outcome.text).find((field) => field.key === "L10")!;
    expect(entryFlags(outcome.text.split("\n"), l10)).toEqual([null, null, null, null]);
  });

  it("changes nothing when the entries come back as they were", () => {
    expect(edited(STRADDLES, "L10", (entries) => entries)).toBe(STRADDLES);
  });
});

describe("entries of every kind survive an edit of one of them", () => {
  // Amounts with notes and gaps of their own, a ";" on an entry's line, a note over the ";".
  const TEXT = [
    "L7      1200.00   { Acme Corp }",
    "        350.50    { second job }",
    "         75 {tips}  ;   { Wages }",
    "Trades   -900.00   3-14-24   { 10 shares ABC }",
    "          1210.00  9-30-25",
    "          ~        ~",
    "         ;",
    "",
  ].join("\n");
  it.each<[string, string, Edit, Record<number, string>]>([
    ["an amount between two others", "L7", at(1, { value: "360.50" }), { 1: "        360.50    { second job }" }],
    ["an amount on the ;'s line", "L7", at(2, { value: "80" }), { 2: "         80 {tips}  ;   { Wages }" }],
    ["a note", "L7", at(0, { note: "Acme Corporation" }), { 0: "L7      1200.00   { Acme Corporation }" }],
    ["a note taken off", "L7", at(0, { note: "" }), { 0: "L7      1200.00" }],
    ["a note put on", "Trades", at(1, { note: "sold" }), { 4: "          1210.00  9-30-25\t{ sold }" }],
    ["a record's first line", "Trades", at(0, { value: "-950.00 3-14-24" }), { 3: "Trades   -950.00   3-14-24   { 10 shares ABC }" }],
  ])("changing %s leaves the other lines byte for byte", (_name, key, edit, replaced) => {
    expect(edited(TEXT, key, edit)).toBe(withLines(TEXT, replaced));
  });
});
