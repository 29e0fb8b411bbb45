// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { convertTrades, matchColumns, missingRoles, plainAmount, plainDate, readBrokerFile, spreadsheetText, type BrokerTable } from "./brokerImport";
import { readSpreadsheet } from "./spreadsheet";

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const tableOf = (name: string): BrokerTable => {
  const reading = readBrokerFile(fixture(name));
  if (!reading.ok) throw new Error(reading.reason);
  return reading.table;
};

describe("importing a broker's export", () => {
  it.each([
    [
      "broker-columns-by-name.csv",
      {},
      [
        ["10 ABCD CORP COM", "3/14/2024", "9/30/2025", "1210.00", "900.00", "", "", ""],
        ["5 WXYZ INC", "1/2/2025", "6/1/2025", "140.00", "150.00", "W", "10.00", ""],
        ["2.5 QRST FUND", "various-short", "6/1/2025", "2500.50", "2600.75", "", "", ""],
        ["100 LMNO LTD", "2/3/2025", "2/10/2025", "-5.00", "0.00", "", "", ""],
      ],
    ],
    [
      "broker-report-with-preamble.tsv",
      {},
      [
        ["12 Example Growth Fund", "5/1/2023", "2/14/2025", "1500.00", "1100.00", "", "", ""],
        ["40 Sample Bond ETF", "3/3/2025", "11/20/2025", "3980.25", "4010.00", "W", "29.75", ""],
        ["1 Demo Tech Co", "1/5/2026", "12/1/2025", "50.00", "40.00", "", "", "Date_Acquired"],
        ["3 Mystery Corp", "13/1/2025", "12/1/2025", "10", "5", "K", "1", "Date_Acquired Code"],
      ],
    ],
    [
      "broker-1099b-style.csv",
      { sold: 2 },
      [
        ['100 sh "EXAMPLE" HOLDINGS, INC.', "1/15/2024", "1/16/2025", "12345.67", "10000.00", "", "", ""],
        ["50 sh SAMPLE REIT", "inherited", "7/4/2025", "800", "-950.00", "", "", ""],
        ["1 sh DEMO", "2/1/2025", "8/8/2025", "-12.5", "20", "B", "3", ""],
      ],
    ],
  ])("%s converts to these rows (last column: cells with problems)", (name, answered, expected) => {
    const table = tableOf(name);
    const match = { ...matchColumns(table.header), ...answered };
    expect(missingRoles(match)).toEqual([]);
    const rows = convertTrades(table, match).map((t) => [...t.cells, t.problems.map((p) => p.column).join(" ")]);
    expect(rows).toEqual(expected);
  });

  it("asks for the column no name rule matches", () => {
    expect(missingRoles(matchColumns(tableOf("broker-1099b-style.csv").header))).toEqual(["sold"]);
    expect(missingRoles(matchColumns(["Qty", "Opened", "Closed", "Amount"]))).toEqual(["description", "proceeds", "cost"]);
  });

  it("leaves a file with no recognisable header alone", () => {
    expect(readBrokerFile("a,b,c\n1,2,3\n").ok).toBe(false);
  });

  it("writes a spreadsheet that the solver's reading takes, cell for cell", () => {
    const table = tableOf("broker-1099b-style.csv");
    const trades = convertTrades(table, { ...matchColumns(table.header), sold: 2 });
    const reading = readSpreadsheet(spreadsheetText(trades, "trades.csv"), "trades.csv");
    expect(reading.ok && reading.sheet.rows.map((r) => r.cells)).toEqual(trades.map((t) => t.cells));
  });

  it.each([
    ["$1,234.56", "1234.56"],
    ["(12.00)", "-12.00"],
    ["($1,000)", "-1000"],
    ["-$5", "-5"],
    ["$-5", "-5"],
    [" 7 ", "7"],
    ["", ""],
    ["(0.00)", "0.00"],
    ["1,23.4", null],
    ["12abc", null],
    ["--", null],
  ])("amount %j is %j", (text, plain) => expect(plainAmount(text)).toBe(plain));

  it.each([
    ["2025-03-14", null, "3/14/2025"],
    ["2025-03-14T00:00:00", null, "3/14/2025"],
    ["03/14/2025", null, "3/14/2025"],
    ["3-14-25", null, "3/14/2025"],
    ["Various", "long", "various-long"],
    ["VARIOUS", null, null],
    ["Inherited", null, "inherited"],
    ["March 14", null, null],
  ] as const)("date %j (term %j) is %j", (text, term, plain) => expect(plainDate(text, term)).toBe(plain));
});
