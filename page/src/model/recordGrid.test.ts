import { describe, expect, it } from "vitest";
import { readRecordTable, recordEntries, type RecordTable } from "./recordGrid";
import { parseTemplate, setFieldEntries } from "./template";

const TRADES =
  "{ Enter for each:  $Cost Date, $Proceeds Date, Code $Adjustment }\n" +
  "Trades   -900.00   3-14-24   { 10 shares ABC }\n" +
  "          1210.00  9-30-25\n" +
  "          ~        ~\n" +
  "\n" +
  "         -150.00   1-2-25    { 5 shares XYZ }\n" +
  "          140.00   6-1-25\n" +
  "          W        10.00\n" +
  "         ;\n";

const SALES =
  "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\r\n" +
  "L10   { 20 sh ABC }   1-2-25   2-10-25\r\n" +
  "                      1000     1100\r\n" +
  "      { 5 sh XYZ }    3-4-25   5-6-25   400   380\r\n" +
  "      ;\r\n";

const fieldOf = (text: string, key: string) => parseTemplate(text).find((f) => f.key === key)!;
function tableOf(text: string, key: string): RecordTable {
  const reading = readRecordTable(fieldOf(text, key));
  if (!reading.ok) throw new Error(reading.reason);
  return reading.table;
}
const written = (text: string, key: string, table: RecordTable) => setFieldEntries(text, fieldOf(text, key), recordEntries(table));
const changedLines = (before: string, after: string) => {
  const old = before.split(/\r?\n/);
  return after.split(/\r?\n/).filter((line, i) => line !== old[i]);
};
const edit = (table: RecordTable, row: number, column: number, value: string): RecordTable => ({
  ...table,
  rows: table.rows.map((r, i) => (i === row ? { ...r, cells: r.cells.map((c, j) => (j === column ? value : c)), edited: true } : r)),
});

describe("a record list as a table", () => {
  it.each([
    [
      "notes after the words",
      TRADES,
      "Trades",
      ["$Cost", "Date", "$Proceeds", "Date", "Code", "$Adjustment", "Note"],
      [
        ["-900.00", "3-14-24", "1210.00", "9-30-25", "", "", "10 shares ABC"],
        ["-150.00", "1-2-25", "140.00", "6-1-25", "W", "10.00", "5 shares XYZ"],
      ],
    ],
    [
      "a comment column first",
      SALES,
      "L10",
      ["Description", "DateIn", "DateOut", "$Sales", "$Cost"],
      [
        ["20 sh ABC", "1-2-25", "2-10-25", "1000", "1100"],
        ["5 sh XYZ", "3-4-25", "5-6-25", "400", "380"],
      ],
    ],
  ])("reads one row per record, %s", (_, text, key, columns, cells) => {
    const table = tableOf(text, key);
    expect([table.columns, table.rows.map((r) => r.cells)]).toEqual([columns, cells]);
    // Untouched, it writes the text back byte for byte.
    expect(written(text, key, table)).toBe(text);
  });

  it.each([
    ["a word on a record's second line", TRADES, "Trades", 0, 2, "1250.00", ["          1250.00  9-30-25"]],
    ["an empty item", TRADES, "Trades", 1, 4, "", ["          ~        10.00"]],
    ["a note", TRADES, "Trades", 1, 6, "5 sh XYZ Corp", ["         -150.00   1-2-25    { 5 sh XYZ Corp }"]],
    ["a comment column, kept in its place", SALES, "L10", 0, 0, "25 sh ABC", ["L10   { 25 sh ABC }   1-2-25   2-10-25"]],
  ])("writes one edited cell (%s) as one changed line", (_, text, key, row, column, value, lines) => {
    expect(changedLines(text, written(text, key, edit(tableOf(text, key), row, column, value)))).toEqual(lines);
  });

  it("adds a record on a line of its own, its comment column in its place, and leaves the others", () => {
    const table = tableOf(SALES, "L10");
    table.rows.push({ cells: ["2 sh Q", "1-1-25", "2-2-25", "10", "5"], lines: null, edited: true });
    const after = written(SALES, "L10", table);
    expect(after.match(/^.*2 sh Q.*$/gm)).toEqual([expect.stringMatching(/^\s+\{ 2 sh Q \}\s+1-1-25 2-2-25 10 5$/)]);
    expect(after.replace(/^[^\n]*2 sh Q[^\n]*\n/m, "")).toBe(SALES);
    expect(tableOf(after, "L10").rows.map((r) => r.cells[0])).toEqual(["20 sh ABC", "5 sh XYZ", "2 sh Q"]);
  });

  it("refuses a list whose lines hold words of two records", () => {
    const text = "{ Enter for each: $Amount Date }\nL5  10 1-2-25 20\n    3-4-25 ;\n";
    expect(readRecordTable(fieldOf(text, "L5"))).toMatchObject({ ok: false, reason: /words of two records \(line 2\)/ });
  });
});
