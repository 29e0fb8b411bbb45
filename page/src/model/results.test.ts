import { describe, expect, it } from "vitest";
import { findForm, formCatalogue } from "./catalogue";
import { filterRows, groupedAmount, outputDescriptions, outputRows, resultSummary, repeatsOutput, solverReason } from "./results";
import { parseTemplate } from "./template";

// Outputs written the way the solvers write them: headings, `{key} = {value}`
// lines, some with their own words after the value, checkbox and echoed text lines.
const federalRefund = [
  "US 1040 Individual Income Tax Return 2025",
  "Title:  US 1040 Return",
  "",
  "Status = Married/Joint (2)",
  "CkMFJ X",
  "YourName: Ada B. Lovelace",
  "L1a = 64000.00",
  "L9 = 64134.35",
  "L11a = 64134.35\t\tAdjusted Gross Income (AGI)",
  "L15 = 34134.35   Taxable Income",
  "\t\t\t      -- Tax and Credits --",
  "L24 = 3662.12",
  "L33 = 5000.00",
  "L34 = 1337.88  Amount you Overpaid!!!",
  "",
].join("\n");

describe("output rows", () => {
  it("reads every value line, with or without `=`, and nothing else", () => {
    expect(outputRows(federalRefund).slice(0, 4)).toMatchObject([
      { key: "Status", value: "Married/Joint (2)", words: "" },
      { key: "CkMFJ", value: "X", words: "" },
      { key: "L1a", value: "64000.00", words: "" },
      { key: "L9", value: "64134.35", words: "" },
    ]);
    // An echoed text line is no row, even when its text holds " = ".
    expect(outputRows("Answer = \nSpouse_Output_File: a = b\n")).toEqual([{ key: "Answer", value: "", words: "" }]);
  });

  it.each([
    ["words after an amount", "L15 = 9337.65   Taxable Income", "9337.65", "Taxable Income"],
    ["words marked loudly", "L34 = 4208.51  Amount you Overpaid!!!", "4208.51", "Amount you Overpaid!!!"],
    ["words in brackets", "L11a = 64,134.35\t(AGI)", "64,134.35", "(AGI)"],
    ["words holding figures after the first", "L6 = 12.00  Line 6 of 2025 worksheet", "12.00", "Line 6 of 2025 worksheet"],
    ["an amount alone", "L24 = 3662.12 \r", "3662.12", ""],
    ["an answer with its number", "Status = Married/Joint (2)", "Married/Joint (2)", ""],
    ["a record list echoed on one line", "Trades = -900.00 3-14-24 1210.00 9-30-25 W 10.00", "-900.00 3-14-24 1210.00 9-30-25 W 10.00", ""],
    ["amounts of a list echoed on one line", "L7 = 100 200", "100 200", ""],
    ["words after something that is no amount", "Filer = Ada Lovelace", "Ada Lovelace", ""],
  ])("tells %s from the value", (_name, line, value, words) => {
    expect(outputRows(line)).toEqual([{ key: line.split(" ")[0], value, words }]);
  });

  it("filters by key, description or value, ignoring case and outer spaces", () => {
    const rows = outputRows(federalRefund);
    const describe = outputDescriptions([]);
    expect(filterRows(rows, "  TAXABLE income ", describe).map((row) => row.key)).toEqual(["L15"]);
    expect(filterRows(rows, "l3", describe).map((row) => row.key)).toEqual(["L33", "L34"]);
    expect(filterRows(rows, "joint", describe).map((row) => row.key)).toEqual(["Status"]);
    expect(filterRows(rows, "   ", describe)).toHaveLength(rows.length);
  });
});

describe("output descriptions", () => {
  const input = parseTemplate(
    [
      "Title: CA 540 - 2025",
      "Status  Married/Joint  { Single, Married/Joint }",
      "L7   1200.00  { Acme }",
      "     350.5    { second job }",
      "     ;  { Wages }",
      "L8   ;  { Tips }",
      "L9   2  { Over 65? (answer: 0, 1, 2) }",
      "L11  ;  { Figured by the solver }",
      "{ Enter for each: $Cost Date, $Proceeds Date }",
      "Trades  -900.00  3-14-24",
      "        1210.00  9-30-25",
      "        ;",
      "L12  abc ;  { Not an amount }",
      "",
    ].join("\n"),
  );
  const describe = outputDescriptions(input);
  it.each([
    ["an amount list echoed with its total", "L7 = 1550.50", "Wages"],
    ["an amount list echoed, written otherwise", "L7 = 1,550.5", "Wages"],
    ["an empty list echoed as zero", "L8 = 0.00", "Tips"],
    ["an answer echoed with its number", "Status = Married/Joint (2)", "Single, Married/Joint"],
    ["a record list echoed", "Trades = -900.00 3-14-24 1210.00 9-30-25", "Enter for each: $Cost Date, $Proceeds Date"],
    ["its own words before the input's", "L7 = 1550.50  Wages, salaries", "Wages, salaries"],
    ["a figure on an answer's code", "L9 = 153.00", ""],
    ["a figure on an answer's code, with its words", "L9 = 153.00  Senior credit", "Senior credit"],
    ["a figured line", "L11 = 64134.35", ""],
    ["another total on a list's code", "L7 = 1550.00", ""],
    ["a list the solver cannot total", "L12 = 0", ""],
    ["a code the input lacks", "L99 = 5", ""],
  ])("%s", (_name, line, description) => {
    expect(describe(outputRows(line)[0])).toBe(description);
  });
});

/** The summary as [caption, line, amount, the output's words, uncertain] rows. */
const summary = (formId: string, output: string) =>
  resultSummary(findForm(formId).resultLines, outputRows(output)).map((tile) => [tile.caption, tile.key, tile.amount, tile.words, tile.uncertain]);

describe("results summary", () => {
  it.each([
    [
      "US 1040, a refund with part of the overpayment applied to next year",
      "us-1040",
      "L11a = 64134.35\tAdjusted Gross Income (AGI)\nL11b = 64134.35\nL15 = 9337.65   Taxable Income\nL24 = 3662.12  Total Tax\nL34 = 4208.51  Amount you Overpaid!!!\nL35a = 2819.70  REFUND !!!\nL36 = 1388.81\nL37 = 0.00\n",
      [
        ["Amount overpaid", "L34", "4,208.51", "Amount you Overpaid!!!", false],
        ["Refund", "L35a", "2,819.70", "REFUND !!!", false],
        ["Applied to 2026 estimated tax", "L36", "1,388.81", "", false],
        ["Total tax", "L24", "3,662.12", "Total Tax", false],
        ["Adjusted gross income", "L11a", "64,134.35", "Adjusted Gross Income (AGI)", false],
        ["Taxable income", "L15", "9,337.65", "Taxable Income", false],
      ],
    ],
    [
      "US 1040, an amount owed, the income on its second line",
      "us-1040",
      "L11b = 1234567.00\r\nL15 = 1204567\r\nL24 = 398120.50\r\nL34 = 0.00\r\nL37 = 12345.5  AMOUNT YOU OWE\r\n",
      [
        ["Amount owed", "L37", "12,345.5", "AMOUNT YOU OWE", false],
        ["Total tax", "L24", "398,120.50", "", false],
        ["Adjusted gross income", "L11b", "1,234,567.00", "", false],
        ["Taxable income", "L15", "1,204,567", "", false],
      ],
    ],
    [
      "US 1040, nothing refunded and nothing owed",
      "us-1040",
      "L34 = 0.00\nL35a = 0.00\nL36 = 0\nL37 = 0.00\n",
      [
        ["Refund", "L35a", "0.00", "", false],
        ["Amount owed", "L37", "0.00", "", false],
      ],
    ],
    [
      "California 540, a refund less contributions: the rest figured from the two lines",
      "ca-540",
      "L17 = 64,134.35\nL19 = 58734\nL64 = 1810.00\nL97 = 1142.51  REFUND!!!\nL111 = 0.00\nL115 = 950.51\n",
      [
        ["Amount overpaid", "L97", "1,142.51", "REFUND!!!", false],
        ["Refund", "L115", "950.51", "", false],
        ["Applied to 2026 estimated tax or given as contributions", "L97 − L115", "192.00", "", false],
        ["Total tax", "L64", "1,810.00", "", false],
        ["California adjusted gross income", "L17", "64,134.35", "", false],
        ["Taxable income", "L19", "58,734", "", false],
      ],
    ],
    ["California 540, an amount owed", "ca-540", "L97 = 0.00\nL111 = 500.00  AMOUNT YOU OWE\nL115 = 0.00\n", [["Amount owed", "L111", "500.00", "AMOUNT YOU OWE", false]]],
    [
      "Massachusetts 1, a refund; its total tax line uncertain",
      "ma-1",
      "L10 = 80000.00\nL21 = 75600.00\nL28 = 3780.00\nL54 = 310.00\n",
      [
        ["Refund", "L54", "310.00", "", false],
        ["Total income tax", "L28", "3,780.00", "", true],
        ["Total 5.0% income", "L10", "80,000.00", "", false],
        ["Taxable income", "L21", "75,600.00", "", false],
      ],
    ],
    ["Massachusetts 1, tax due", "ma-1", "L54 = 0.00\nL55 = 95.00  TAX DUE !!!\n", [["Amount owed", "L55", "95.00", "TAX DUE !!!", false]]],
    [
      "North Carolina D-400, a refund below the overpayment",
      "nc-d400",
      "L6 = 70000\nL14 = 57250\nL19 = 2433.13\nL26a = 0\nL28 = 500.00  OVERPAYMENT\nL34 = 450.00\n",
      [
        ["Amount overpaid", "L28", "500.00", "OVERPAYMENT", false],
        ["Refund", "L34", "450.00", "", false],
        ["Applied to 2026 estimated tax or given as contributions", "L28 − L34", "50.00", "", false],
        ["Total tax", "L19", "2,433.13", "", false],
        ["Federal adjusted gross income", "L6", "70,000", "", false],
        ["Taxable income", "L14", "57,250", "", false],
      ],
    ],
    ["North Carolina D-400, owed on its other line", "nc-d400", "L26a = 120.00\nL28 = 0\n", [["Amount owed", "L26a", "120.00", "", false]]],
    [
      "New Jersey 1040, the whole overpayment refunded",
      "nj-1040",
      "L29 = 90000\nL42 = 85000\nL54 = 2100.00\nL68 = 400.00\nL80 = 400.00  Refund !!!\n",
      [
        ["Refund", "L80", "400.00", "Refund !!!", false],
        ["Total tax", "L54", "2,100.00", "", false],
        ["New Jersey gross income", "L29", "90,000", "", false],
        ["Taxable income", "L42", "85,000", "", false],
      ],
    ],
    [
      "New York IT-201, the refund line the output marks",
      "ny-it201",
      "L33 = 88000\nL37 = 80000\nL62 = 4400.00\nL77 = 812.00  REFUND !!!\nL78 = 812.00\n",
      [
        ["Refund", "L77", "812.00", "REFUND !!!", false],
        ["Total tax", "L62", "4,400.00", "", true],
        ["New York adjusted gross income", "L33", "88,000", "", false],
        ["Taxable income", "L37", "80,000", "", false],
      ],
    ],
    ["New York IT-201, the paper form's refund line marked", "ny-it201", "L77 = 0.00\nL78 = 812.00  Refund\n", [["Refund", "L78", "812.00", "Refund", false]]],
    ["New York IT-201, no refund line marked", "ny-it201", "L77 = 812.00\nL78 = 812.00\n", [["Refund", "L77", "812.00", "", true]]],
    [
      "Ohio IT 1040, part of the overpayment kept",
      "oh-it1040",
      "L3 = 61000\nL5 = 48000\nL13 = 1200.00\nL22 = 0\nL23 = 300.00\nL26 = 280.00  YOUR REFUND !!!\n",
      [
        ["Amount overpaid", "L23", "300.00", "", false],
        ["Refund", "L26", "280.00", "YOUR REFUND !!!", false],
        ["Credited to 2026 or donated", "L23 − L26", "20.00", "", false],
        ["Total tax", "L13", "1,200.00", "", false],
        ["Ohio adjusted gross income", "L3", "61,000", "", false],
        ["Income tax base", "L5", "48,000", "", true],
      ],
    ],
    [
      "Oregon 40, a refund with a penalty on its owed line",
      "or-40",
      "L7 = 70000\nL19 = 52000\nL24 = 4100.00\nL46 = 25.00\nL47 = 600.00\nL53 = 550.00\n",
      [
        ["Amount overpaid", "L47", "600.00", "", false],
        ["Refund", "L53", "550.00", "", false],
        ["Applied to 2026 estimated tax or given as contributions", "L47 − L53", "50.00", "", false],
        ["Total tax before credits", "L24", "4,100.00", "", true],
        ["Federal adjusted gross income", "L7", "70,000", "", false],
        ["Taxable income", "L19", "52,000", "", false],
      ],
    ],
    ["Oregon 40, owed with a zero refund line", "or-40", "L46 = 300.00\nL47 = 0.00\nL53 = 0.00\n", [["Amount owed", "L46", "300.00", "", false]]],
    ["Oregon 40, owed without a refund line", "or-40", "L46 = 300.00\n", [["Amount owed", "L46", "300.00", "", false]]],
    [
      "Pennsylvania 40, a refund",
      "pa-40",
      "L9 = 60000\nL11 = 60000\nL12 = 1842.00\nL28 = 0.00\nL30 = 120.00\n",
      [
        ["Refund", "L30", "120.00", "", false],
        ["Total tax", "L12", "1,842.00", "", false],
        ["Total PA taxable income", "L9", "60,000", "", false],
        ["Taxable income", "L11", "60,000", "", false],
      ],
    ],
    ["Pennsylvania 40, payment due", "pa-40", "L26 = 70.00  TAX DUE\nL28 = 75.00  Total Payment Due\n", [["Total payment due", "L28", "75.00", "Total Payment Due", false]]],
    [
      "Virginia 760, a refund below the overpayment",
      "va-760",
      "L1 = 70000\nL15 = 60000\nL18 = 3200.00\nL28 = 700.00\nL36 = 650.00  YOUR REFUND\n",
      [
        ["Amount overpaid", "L28", "700.00", "", false],
        ["Refund", "L36", "650.00", "YOUR REFUND", false],
        ["Credited to 2026 estimated tax, given or charged", "L28 − L36", "50.00", "", false],
        ["Total tax", "L18", "3,200.00", "", false],
        ["Federal adjusted gross income", "L1", "70,000", "", false],
        ["Taxable income", "L15", "60,000", "", false],
      ],
    ],
    ["Schedule C, its net profit", "us-1040-sched-c", "L1 = 90000.00\nL31 = 61000.00  Net Profit\n", [["Net profit or (loss)", "L31", "61,000.00", "Net Profit", false]]],
    [
      "Schedule SE, the tax and its deductible half",
      "us-1040-sched-se",
      "L2 = 61000\nL12 = 8619.43\nL13 = 4309.72\n",
      [
        ["Self-employment tax", "L12", "8,619.43", "", false],
        ["Deduction for one-half of self-employment tax", "L13", "4,309.72", "", false],
      ],
    ],
    ["Form 8959, the additional Medicare tax", "form-8959", "L7 = 450.00\nL18 = 450.00  Total Additional Medicare Tax\n", [["Additional Medicare tax", "L18", "450.00", "Total Additional Medicare Tax", false]]],
    ["Form 2210, whose L19 is the penalty typed in and no figure", "form-2210", "L19 = 42.10\n", []],
    // A state output with federal line numbers shows the state's own lines only.
    ["the state's lines, not the federal ones", "ca-540", "L11a = 5000\nL24 = 700\nL34 = 1\n", []],
    ["the first of repeated lines, none whose value is no amount", "us-1040", "L24 = none\nL15 = 12 (first)\nL15 = 20\n", [["Taxable income", "L15", "12", "(first)", false]]],
  ])("%s", (_name, formId, output, tiles) => {
    expect(summary(formId, output)).toEqual(tiles);
  });

  it("says why an uncertain figure is uncertain, and where a schedule's figure goes", () => {
    const [tax] = resultSummary(findForm("ma-1").resultLines, outputRows("L28 = 3780.00  Total Income Tax\n"));
    expect([tax.uncertain, tax.words, tax.note]).toEqual([true, "Total Income Tax", "line 37 adds use tax and contributions"]);
    const [profit] = resultSummary(findForm("us-1040-sched-c").resultLines, outputRows("L31 = 5\n"));
    expect([profit.goesTo, profit.note]).toEqual(["Schedule 1 line 3 and Schedule SE line 2", ""]);
  });

  it("has figures for every form of the catalogue", () => {
    expect(formCatalogue.filter((form) => form.resultLines.length === 0).map((form) => form.id)).toEqual([]);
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

describe("value lines without `=`", () => {
  // Form 2210 prints its sections as `KEY value`, and its verdict in words after the marked box.
  const f2210 = [
    "Form 2210 for Tax Year 2025",
    "L4 = 9100.00",
    "L9 = 8190.00  Required annual payment",
    "CkL9Yes X",
    "  You MUST file Form 2210.",
    "  You must figure your penalty.",
    "",
    "SecA_10a 261.00",
    "SecA_18b  1,204.50  Underpayment",
    "Line 4 or Line 7 less than $1,000.",
    "Form 2210 continues below",
    "L19 = 0.00",
    "",
  ].join("\n");

  it("are rows, and prose lines are not", () => {
    expect(outputRows(f2210).map((row) => [row.key, row.value, row.words])).toEqual([
      ["L4", "9100.00", ""],
      ["L9", "8190.00", "Required annual payment"],
      ["CkL9Yes", "X", ""],
      ["SecA_10a", "261.00", ""],
      ["SecA_18b", "1,204.50", "Underpayment"],
      ["L19", "0.00", ""],
    ]);
  });

  it.each([
    ["the verdict after the marked box, and L9, never L19 as the penalty", f2210, [
      ["Verdict", "CkL9Yes", "", "You MUST file Form 2210. You must figure your penalty.", false],
      ["Required annual payment", "L9", "8,190.00", "Required annual payment", false],
    ]],
    ["the other verdict", "L9 = 500.00\nCkL9No X\nYou don't owe a penalty.  Don't file Form 2210.\n\nL19 = 0.00\n", [
      ["Verdict", "CkL9No", "", "You don't owe a penalty.  Don't file Form 2210.", false],
      ["Required annual payment", "L9", "500.00", "", false],
    ]],
    ["no verdict where no box is marked", "L9 = 500.00\nL19 = 0.00\n", [["Required annual payment", "L9", "500.00", "", false]]],
  ])("Form 2210 shows %s", (_name, output, tiles) => {
    expect(resultSummary(findForm("form-2210").resultLines, outputRows(output)).map((tile) => [tile.caption, tile.key, tile.amount, tile.words, tile.uncertain])).toEqual(tiles);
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
