import { describe, expect, it } from "vitest";
import { filterRows, groupedAmount, outputRows, resultTiles, repeatsOutput, runFailureText, solverReason } from "./results";

// Outputs written the way the solvers write them: headings, `{key} = {value}`
// lines, checkbox and echoed text lines between them.
const federalRefund = [
  "US 1040 Individual Income Tax Return 2025",
  "Title:  US 1040 Return",
  "",
  "Status = Married/Joint (2)",
  "CkMFJ X",
  "YourName: Ada B. Lovelace",
  "L1a = 64000.00",
  "L9 = 64134.35",
  "L11 = 64134.35",
  "L15 = 34134.35",
  "\t\t\t      -- Tax and Credits --",
  "L24 = 3662.12",
  "L33 = 5000.00",
  "L34 = 1337.88",
  "",
].join("\n");

const federalOwed = "Title: US 1040\r\nL11 = 1234567.00\r\nL15 = 1204567\r\nL24 = 398120.50\r\nL37 = 12345.5\r\n";

const stateRefund = [
  "Title: CA Form 540 - 2025",
  "Federal_Output_File: ../fed/US_1040_2025_out.txt",
  "L13 = 64134.35",
  "L17 = 64,134.35",
  "L19 = 58734",
  "L64 = 1810.00",
  "L97 = 190.00",
  "",
].join("\n");

describe("output rows", () => {
  it("reads every `key = value` line and nothing else", () => {
    expect(outputRows(federalRefund).slice(0, 3)).toEqual([
      { key: "Status", value: "Married/Joint (2)" },
      { key: "L1a", value: "64000.00" },
      { key: "L9", value: "64134.35" },
    ]);
    expect(outputRows(federalOwed).map((row) => row.value)).toEqual(["1234567.00", "1204567", "398120.50", "12345.5"]);
    // An echoed text line is no row, even when its text holds " = ".
    expect(outputRows("Answer = \nSpouse_Output_File: a = b\n")).toEqual([{ key: "Answer", value: "" }]);
  });

  it("filters by key, description or value, ignoring case and outer spaces", () => {
    const rows = outputRows(federalRefund);
    const describe = (key: string) => (key === "L24" ? "Total tax" : "");
    expect(filterRows(rows, "  TOTAL tax ", describe).map((row) => row.key)).toEqual(["L24"]);
    expect(filterRows(rows, "l3", describe).map((row) => row.key)).toEqual(["L33", "L34"]);
    expect(filterRows(rows, "joint", describe).map((row) => row.key)).toEqual(["Status"]);
    expect(filterRows(rows, "   ", describe)).toHaveLength(rows.length);
  });
});

describe("result tiles", () => {
  it.each([
    [
      "a federal refund",
      "us-1040",
      federalRefund,
      [
        ["Refund", "L34", "1,337.88"],
        ["Total tax", "L24", "3,662.12"],
        ["Adjusted gross income", "L11", "64,134.35"],
        ["Taxable income", "L15", "34,134.35"],
      ],
    ],
    [
      "a federal amount owed",
      "us-1040",
      federalOwed,
      [
        ["Amount owed", "L37", "12,345.5"],
        ["Total tax", "L24", "398,120.50"],
        ["Adjusted gross income", "L11", "1,234,567.00"],
        ["Taxable income", "L15", "1,204,567"],
      ],
    ],
    [
      "a state refund",
      "ca-540",
      stateRefund,
      [
        ["Refund", "L97", "190.00"],
        ["Total tax", "L64", "1,810.00"],
        ["Adjusted gross income", "L17", "64,134.35"],
        ["Taxable income", "L19", "58,734"],
      ],
    ],
    // Schedule C's L31 is its net profit, no headline figure of a return.
    ["a form without a table", "us-1040-sched-c", "L1 = 90000.00\nL31 = 61000.00\nL34 = 5\n", []],
    // A state output with federal line numbers shows the state's own lines only.
    ["the state's lines, not the federal ones", "ca-540", "L11 = 5000\nL24 = 700\nL34 = 1\n", []],
  ])("shows %s", (_name, formId, output, tiles) => {
    expect(resultTiles(formId, outputRows(output)).map((tile) => [tile.caption, tile.key, tile.amount])).toEqual(tiles);
  });

  it("takes the first of repeated lines and skips a line whose value is no amount", () => {
    const tiles = resultTiles("us-1040", outputRows("L34 = 10 (first)\nL34 = 20\nL37 = none\nL24 = -1234.5 \n"));
    expect(tiles.map((tile) => [tile.key, tile.amount])).toEqual([
      ["L34", "10"],
      ["L24", "-1,234.5"],
    ]);
  });

  it.each([
    ["0", "0"],
    ["999.99", "999.99"],
    ["1000", "1,000"],
    ["-98765432.10", "-98,765,432.10"],
    ["$12345", "12,345"],
    ["1,234", "1,234"],
    ["12.5.3", null],
    ["abc", null],
    ["", null],
  ])("groups the amount %j as %j", (value, grouped) => {
    expect(groupedAmount(value)).toBe(grouped);
  });
});

describe("the reason of a failed run", () => {
  it.each([
    ["a bad amount", "Bad float 'abc', reading L1a\n", "", "Bad float 'abc', reading L1a", ["L1a"]],
    ["a key out of order", "Title: US 1040\nERROR1: Found 'L3' when expecting 'L2'\n", "", "ERROR1: Found 'L3' when expecting 'L2'", ["L3", "L2"]],
    ["a text key", "Error: reading 'YourName:' failed\n", "", "Error: reading 'YourName:' failed", ["YourName:"]],
    ["a warning before the error", "  Warning: Looks like wrong Program for this Form-file \nBad float 'x', reading L7\n", "", "Warning: Looks like wrong Program for this Form-file", []],
    ["a reason on standard error only", "Working...\n", "in.txt:12: L8: '1..2' is not an amount\n", "in.txt:12: L8: '1..2' is not an amount", []],
    ["CR LF lines", "Bad float '1O0', reading L9\r\n", "", "Bad float '1O0', reading L9", ["L9"]],
  ])("finds %s", (_name, stdout, stderr, line, keys) => {
    expect(solverReason(stdout, stderr)).toEqual({ line, keys });
  });

  it("finds nothing in output that names no problem", () => {
    expect(solverReason("L1 = 5\nSegmentation fault?\n", "")).toEqual(null);
    expect(solverReason("", "")).toEqual(null);
  });

  it("adds the reason to the status sentence", () => {
    expect(runFailureText(1, "Bad float 'abc', reading L1a\n", "")).toBe("Solver exited with status 1. Bad float 'abc', reading L1a");
    expect(runFailureText(null, "", "")).toBe("Solver exited with status unknown.");
    expect(runFailureText(3, "done\n", "")).toBe("Solver exited with status 3.");
  });
});

describe("standard output beside the output file", () => {
  it.each([
    ["a copy of the output", "L1 = 5\nL2 = 6\n", "L1 = 5  \r\nL2 = 6\n\n", true],
    ["a copy with lines of its own", "L1 = 5\nL2 = 6\n", "Reading in.txt\nL1 = 5\nL2 = 6\n", false],
    ["a copy with changed spacing inside a line", "L1 = 5\n", "L1  = 5\n", false],
    ["no output file", null, "L1 = 5\n", false],
  ])("tells %s", (_name, output, stdout, repeats) => {
    expect(repeatsOutput(stdout, output)).toBe(repeats);
  });
});
