import { describe, expect, it } from "vitest";
import { checkTrade, formatMoney, parseAcquired, parseDay, termOf, totalTrades } from "./checks";
import { editCell, forName, newRow, readSpreadsheet, splitLine, writeSpreadsheet, type Spreadsheet } from "./spreadsheet";

const sheetOf = (text: string, name = "trades.csv"): Spreadsheet => {
  const reading = readSpreadsheet(text, name);
  if (!reading.ok) throw new Error(reading.reason);
  return reading.sheet;
};

describe("reading a trades spreadsheet as the solver does", () => {
  const commas = "Description, Date_Acquired, Date_Sold, Proceeds, Cost\nA, 1-2-25, 3-4-25, 10, 5\n";
  const tabs = "Description\tDate_Acquired\tDate_Sold\tProceeds\tCost\nA b\t1-2-25\t3-4-25\t10\t5\n";
  it.each([
    ["trades.csv", commas, ","],
    ["trades.TSV", tabs, "\t"],
    ["trades.txt", tabs, "\t"],
    ["trades.txt", commas, ","],
  ])("%s splits on the delimiter its name and first line ask for", (name, text, delimiter) => {
    const sheet = sheetOf(text, name);
    expect(sheet.delimiter).toBe(delimiter);
    expect(sheet.rows[0].cells).toEqual([text.includes("A b") ? "A b" : "A", "1-2-25", "3-4-25", "10", "5"]);
  });

  it("does not split a .csv file on tabs", () => {
    expect(readSpreadsheet(tabs, "trades.csv").ok).toBe(false);
  });

  it.each([
    ["trades.xlsx", "Description, Date_Acquired, Date_Sold, Proceeds, Cost\n", /must end in .csv, .tsv or .txt/],
    ["trades.csv", "", /empty/],
    ["trades.csv", "Symbol, Opened, Closed, Proceeds, Cost\n1,2,3,4,5\n", /first line must be a header/],
    ["trades.csv", "Description, Date_Sold, Date_Acquired, Proceeds, Cost\n", /first line must be a header/],
  ])("refuses %s: %j", (name, text, reason) => {
    const reading = readSpreadsheet(text, name);
    expect(reading.ok).toBe(false);
    if (!reading.ok) expect(reading.reason).toMatch(reason);
  });

  it("takes the header in any letter case and with longer names", () => {
    expect(readSpreadsheet("description of property,DATE ACQUIRED,date sold,gross proceeds,cost basis\n", "t.csv").ok).toBe(true);
  });

  it("splits fields with either quote mark and trims the spaces around them", () => {
    expect(splitLine(` "10 sh ABC, Inc." , 3-14-24,'9/30/2025',1210.00 ,900, , `, ",")).toEqual({
      cells: ["10 sh ABC, Inc.", "3-14-24", "9/30/2025", "1210.00", "900", "", ""],
      quotes: ['"', null, "'", null, null, null, null],
    });
    expect(splitLine("a b\t'x\ty'\t 3", "\t").cells).toEqual(["a b", "x\ty", "3"]);
  });

  it("reads each non-empty line after the header as one trade, however its lines end", () => {
    const sheet = sheetOf("Description,Date_Acquired,Date_Sold,Proceeds,Cost\r\nA,1-2-25,3-4-25,10,5\r\n\r\n  \nB,1-2-25,3-4-25,10,5");
    expect(sheet.rows.map((r) => [r.cells[0], r.ending, r.before])).toEqual([
      ["A", "\r\n", ""],
      ["B", "", "\r\n  \n"],
    ]);
  });
});

describe("writing a spreadsheet back", () => {
  const text =
    '\uFEFFDescription,Date_Acquired,Date_Sold,Proceeds,Cost,Code,Adjustment\r\n' +
    '"10 sh ABC",3-14-24,  9-30-25,1210.00,900,,\r\n' +
    "\r\n" +
    "'5 sh XYZ' , 1-2-25,6-1-25,140,-150,W,10\r\n" +
    "7 sh QRS,various-long,2/3/2025,70.5,60,,\r\n\r\n";

  it("gives back an untouched file byte for byte", () => {
    expect(writeSpreadsheet(sheetOf(text))).toBe(text);
  });

  it("changes only the edited line, keeping its quotes, delimiter and line end", () => {
    const sheet = sheetOf(text);
    sheet.rows[1] = editCell(sheet.rows[1], 3, "145.25");
    const before = text.split("\r\n");
    const after = writeSpreadsheet(sheet).split("\r\n");
    expect(after.length).toBe(before.length);
    const changed = after.flatMap((line, i) => (line === before[i] ? [] : [[before[i], line]]));
    expect(changed).toEqual([["'5 sh XYZ' , 1-2-25,6-1-25,140,-150,W,10", "'5 sh XYZ',1-2-25,6-1-25,145.25,-150,W,10"]]);
  });

  it("quotes a new cell that holds the delimiter, and ends a last line that had no line end when a row follows", () => {
    const sheet = sheetOf("Description\tDate_Acquired\tDate_Sold\tProceeds\tCost\nA\t1-2-25\t3-4-25\t10\t5", "t.tsv");
    sheet.rows.push(newRow(sheet, ["B\tC", "1-2-25", "3-4-25", "10", "5"]));
    sheet.rows.push(newRow(sheet, ['say "hi"', "1-2-25", "3-4-25", "1", "1"]));
    expect(writeSpreadsheet(sheet)).toBe(
      "Description\tDate_Acquired\tDate_Sold\tProceeds\tCost\nA\t1-2-25\t3-4-25\t10\t5\n" +
        '"B\tC"\t1-2-25\t3-4-25\t10\t5\t\t\n' +
        'say "hi"\t1-2-25\t3-4-25\t1\t1\t\t\n',
    );
    // And what is written reads back as the same cells.
    expect(sheetOf(writeSpreadsheet(sheet), "t.tsv").rows.map((r) => r.cells[0])).toEqual(["A", "B\tC", 'say "hi"']);
  });

  it.each([
    ["t.txt", "same file", null],
    ["T.CSV", "same file", null],
    ["t.tsv", "tabs", "Description\tDate_Acquired\tDate_Sold\tProceeds\tCost\r\n'A, B'\t1-2-25\t3-4-25\t10\t5\r\n"],
    ["t.xlsx", "refused", null],
  ])("saved as %s: %s", (name, outcome, written) => {
    const text = "Description, Date_Acquired, Date_Sold, Proceeds, Cost\r\n'A, B', 1-2-25, 3-4-25, 10, 5\r\n";
    const sheet = sheetOf(text);
    const renamed = forName(sheet, name);
    if (outcome === "refused") expect(renamed).toBe(null);
    else if (outcome === "same file") expect(renamed).toBe(sheet);
    else {
      expect(writeSpreadsheet(renamed!)).toBe(written);
      expect(sheetOf(writeSpreadsheet(renamed!), name).rows[0].cells).toEqual(sheet.rows[0].cells);
    }
  });
});

describe("each trade's cells as the solver checks them", () => {
  it.each([
    ["3-14-25", { year: 2025, month: 3, day: 14 }],
    ["3/14/2025", { year: 2025, month: 3, day: 14 }],
    ["12-31-99", { year: 1999, month: 12, day: 31 }],
    ["2-29-24", { year: 2024, month: 2, day: 29 }],
    ["2-29-25", null],
    ["13-1-25", null],
    ["2025-03-14", null],
    ["3-14/25", null],
    ["", null],
  ])("date %j", (text, day) => expect(parseDay(text)).toEqual(day));

  it.each([
    ["3-14-24", "3-14-25", "short"],
    ["3-14-24", "3-15-25", "long"],
    ["2-29-24", "2-28-25", "short"],
    ["2-29-24", "3-1-25", "long"],
    ["various-short", "3-15-25", "short"],
    ["Various-Long", "3-15-25", "long"],
    ["inherited", "3-15-25", "long"],
  ])("bought %s, sold %s: %s term", (bought, sold, term) => {
    expect(termOf(parseAcquired(bought)!, parseDay(sold)!)).toBe(term);
  });

  it.each([
    [["A", "1-2-25", "3-4-25", "10", "5", "", ""], []],
    [["A", "1-2-25", "3-4-25", "$1,210.00", "5", "", ""], ["Proceeds"]],
    [["A", "1-2-25", "3-4-25", "10", "(5.00)", "", ""], ["Cost"]],
    [["A", "1-2-25", "3-4-25", "", "5", "", ""], ["Proceeds"]],
    [["A", "2025-01-02", "3-4-25", "10", "5", "", ""], ["Date_Acquired"]],
    [["A", "1-2-25", "various", "10", "5", "", ""], ["Date_Sold"]],
    [["A", "5-2-25", "3-4-25", "10", "5", "", ""], ["Date_Acquired"]],
    [["A", "1-2-25", "3-4-25", "10", "5", "WB", "-3"], []],
    [["A", "1-2-25", "3-4-25", "10", "5", "K", ""], ["Code"]],
    [["A", "1-2-25", "3-4-25", "10", "5", "w", ""], ["Code"]],
    [["A", "1-2-25", "3-4-25", "10", "5", "W", "1,000"], ["Adjustment"]],
    [["A", "1-2-25", "3-4-25", "10", "5"], []],
  ])("%j refuses %j", (cells, columns) => {
    const checked = checkTrade(cells);
    expect(checked.problems.map((p) => p.column)).toEqual(columns);
    for (const p of checked.problems) expect(p.reason).not.toBe("");
  });

  it("says why a buy date after the sell date is refused", () => {
    expect(checkTrade(["A", "5-2-25", "3-4-25", "10", "5"]).problems[0].reason).toMatch(/later than the date sold/);
  });

  it("totals proceeds, cost (sign ignored), adjustments and gain by term, leaving refused trades out", () => {
    const totals = totalTrades(
      [
        ["A", "3-14-24", "9-30-25", "1210.00", "-900", "", ""],
        ["B", "1-2-25", "6-1-25", "140", "150", "W", "10"],
        ["C", "various-short", "6-1-25", "0.1", "0.2", "", ""],
        ["D", "1-2-25", "6-1-25", "$5", "1", "", ""],
      ].map(checkTrade),
    );
    expect(totals.long).toEqual({ proceeds: 1210, cost: 900, adjustment: 0, gain: 310, count: 1 });
    expect(totals.short).toEqual({ proceeds: 140.1, cost: 150.2, adjustment: 10, gain: -0.1, count: 2 });
    expect(totals.refused).toBe(1);
    expect([formatMoney(totals.short.gain), formatMoney(-0.001), formatMoney(1e6 / 3)]).toEqual(["-0.10", "0.00", "333333.33"]);
  });
});
