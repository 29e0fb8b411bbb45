// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue } from "./catalogue";
import { carryChanges, carryValues, templateModel } from "./carryValues";

// Last year's return, written as filers write them: lists over several lines
// with notes, a record list with "~" and a record line that starts with a
// letter, comments over several lines, and keys this year's form no longer has.
const LAST_YEAR = [
  "Title:  Sample Federal Return - 2024",
  "{ Made up for testing.",
  "  L99 inside a comment is no key. }",
  "Status   Married/Joint   { Single, Married/Joint }",
  "Dependents\t2\t{ (answer: 0, 1, 2, 3) }",
  "YourName:\tAda B. Lovelace\t{ First name, initial, last name }",
  "Address:  12 Main St; Apt 4",
  "L7\t52000.00\t{ Acme Corp }",
  "\t12000.00\t{ Beta LLC, second job }",
  "\t\t;",
  "L8\t;\t{ Tips }",
  "L9   75 ; { Tax-exempt interest }",
  "Trades\t-900.00\t\t3-14-24\t\t{ 10 shares ABC }",
  "\t 1210.00\t9-30-25",
  "\t ~\t\t~",
  "",
  "\t W\t\t10.00",
  "\t;",
  "OldLine\t5\t;\t{ gone this year }",
  "L25\t9800 9 ;",
  "",
].join("\n");

// This year's blank template: a description after each ";", one over two lines.
const TEMPLATE = [
  "Title:  Sample Federal Return - 2025",
  "Status   ?   { Single, Married/Joint }",
  "Dependents\t0\t{ (answer: 0, 1, 2, 3) }",
  "YourName:\t\t{ First name, initial, last name }",
  "Address:",
  "L7\t\t;\t{ Wages, box 1.",
  "\t\t  One line per W-2. }",
  "L8\t;\t{ Tips not on a W-2 }",
  "L9\t;\t{ Tax-exempt interest }",
  "Trades\t;\t{ Enter for each: $Cost Date, $Proceeds Date, Code $Adjustment }",
  "L25\t;\t{ Withheld }",
  "Dependents\t0",
  "",
].join("\n");

/** Every change but those of lines naming a file: the copying itself, apart from which lines start ticked. */
const everyValue = (change: { namesFile: boolean }) => !change.namesFile;

describe("templateModel", () => {
  it("reads each key's value or entries as the solver does", () => {
    const fields = templateModel.fields(LAST_YEAR).map(({ key, kind, value, entries, lineIndex }) => ({
      key, kind, value, entries: entries.map(({ value, note }) => ({ value, note })), lineIndex,
    }));
    expect(fields).toEqual([
      { key: "Status", kind: "word", value: "Married/Joint", entries: [], lineIndex: 3 },
      { key: "Dependents", kind: "word", value: "2", entries: [], lineIndex: 4 },
      { key: "YourName:", kind: "text", value: "Ada B. Lovelace", entries: [], lineIndex: 5 },
      // A text line's words run on over a ";".
      { key: "Address:", kind: "text", value: "12 Main St; Apt 4", entries: [], lineIndex: 6 },
      {
        key: "L7", kind: "list", value: "52000.00 12000.00", lineIndex: 7,
        entries: [{ value: "52000.00", note: "Acme Corp" }, { value: "12000.00", note: "Beta LLC, second job" }],
      },
      { key: "L8", kind: "list", value: "", entries: [], lineIndex: 10 },
      { key: "L9", kind: "list", value: "75", entries: [{ value: "75", note: "" }], lineIndex: 11 },
      {
        key: "Trades", kind: "list", value: "-900.00 3-14-24 1210.00 9-30-25 ~ ~ W 10.00", lineIndex: 12,
        entries: [
          { value: "-900.00 3-14-24", note: "10 shares ABC" },
          { value: "1210.00 9-30-25", note: "" },
          { value: "~ ~", note: "" },
          { value: "W 10.00", note: "" },
        ],
      },
      { key: "OldLine", kind: "list", value: "5", entries: [{ value: "5", note: "" }], lineIndex: 18 },
      { key: "L25", kind: "list", value: "9800 9", entries: [{ value: "9800 9", note: "" }], lineIndex: 19 },
    ]);
  });
});

describe("carryValues", () => {
  it("copies every value and list entry whose key the template has, and lists the keys that found no place", () => {
    const { text, carried, unplaced } = carryValues(TEMPLATE, LAST_YEAR, templateModel, everyValue);
    expect(text).toBe(
      [
        "Title:  Sample Federal Return - 2025",
        "Status   Married/Joint   { Single, Married/Joint }",
        "Dependents\t2\t{ (answer: 0, 1, 2, 3) }",
        "YourName:\t\tAda B. Lovelace { First name, initial, last name }",
        "Address:\t12 Main St; Apt 4",
        "L7\t\t52000.00\t{ Acme Corp }",
        "\t12000.00\t{ Beta LLC, second job }",
        "\t;\t{ Wages, box 1.",
        "\t\t  One line per W-2. }",
        "L8\t;\t{ Tips not on a W-2 }",
        "L9\t75;\t{ Tax-exempt interest }",
        "Trades\t-900.00 3-14-24\t{ 10 shares ABC }",
        "\t1210.00 9-30-25",
        "\t~ ~",
        "\tW 10.00",
        "\t;\t{ Enter for each: $Cost Date, $Proceeds Date, Code $Adjustment }",
        "L25\t9800 9;\t{ Withheld }",
        "Dependents\t0",
        "",
      ].join("\n"),
    );
    expect(carried).toBe(8);
    // OldLine is gone; a second Dependents is not in last year's file, so the template keeps its own.
    expect(unplaced).toEqual(["OldLine"]);
    // What the solver reads from the result is what it read from last year's file.
    const read = (t: string) => Object.fromEntries(templateModel.fields(t).map((f) => [f.key, [f.value, f.entries.map((e) => e.note)]]));
    const before = read(LAST_YEAR);
    const after = read(text);
    for (const key of ["Status", "YourName:", "Address:", "L7", "L9", "Trades", "L25"]) expect(after[key]).toEqual(before[key]);
  });

  it.each([
    ["several words into a one-word value", "Dependents 2 3 ;\n", "Dependents\t0\n", ["Dependents"]],
    ["several entries into a one-word value", "Dependents 1\n 2\n ;\n", "Dependents\t0\n", ["Dependents"]],
    ["a key the template lacks", "L3 4 ;\n", "L1 ;\n", ["L3"]],
  ])("lists %s as finding no place and leaves the template as it was", (_name, source, target, unplaced) => {
    expect(carryValues(target, source, templateModel, everyValue)).toEqual({ text: target, carried: 0, unplaced });
  });

  it("gives the n-th occurrence of a key to the n-th occurrence in the template", () => {
    expect(carryValues("L1 ;\nL2 ;\nL1 ;\n", "L1 1 ;\nL1 2 ;\nL1 3 ;\n", templateModel, everyValue)).toEqual({
      text: "L1 1;\nL2 ;\nL1 2;\n",
      carried: 2,
      unplaced: ["L1"],
    });
  });

  it("keeps the template's values where the other file's are empty, and never takes its title", () => {
    const target = "Title: New\nL1 5 ;\nName: Bo\n";
    // An empty line has nothing to carry, so it is not listed even when its key is gone.
    expect(carryValues(target, "Title: Old\nL1 ;\nName:\nGone ;\nGone2:\n", templateModel, everyValue)).toEqual({ text: target, carried: 0, unplaced: [] });
  });

  it("writes a text line's whole text, a \";\" included, in place of the template's, and keeps its comment", () => {
    const target = "Address: PO Box 1; Suite 2  { Street }\nCity:{ Town }\n";
    expect(carryValues(target, "Address:\t12 Main St ; Apt 4\nCity: Springfield\n", templateModel, everyValue)).toEqual({
      text: "Address: 12 Main St ; Apt 4  { Street }\nCity:\tSpringfield { Town }\n",
      carried: 2,
      unplaced: [],
    });
  });

  it("keeps CR LF on every line it writes and every other line byte for byte", () => {
    const target = "Title: T\r\nL1\t;\t{ Wages }\r\nL2\t;\r\n{ end }\r\n";
    const { text } = carryValues(target, "L1 10 {a}\n 20\n ;\nL2 3 ;\n", templateModel, everyValue);
    expect(text).toBe("Title: T\r\nL1\t10\t{ a }\r\n\t20\r\n\t;\t{ Wages }\r\nL2\t3;\r\n{ end }\r\n");
  });

  it("works over any reader and writer of return texts", () => {
    // A reader that sees one field per line "key=value" shows the interface carries no line rules of its own.
    const model = {
      fields: (text: string) =>
        text.split("\n").flatMap((line, lineIndex) => {
          const [key, value] = line.split("=");
          return value === undefined ? [] : [{ key, kind: "word" as const, value, entries: [], lineIndex }];
        }),
      setValue: (text: string, field: { key: string; lineIndex: number }, value: string) =>
        text.split("\n").map((line, i) => (i === field.lineIndex ? `${field.key}=${value}` : line)).join("\n"),
      setEntries: (text: string) => text,
    };
    expect(carryValues("a=1\nb=2\nc=", "c=3\nd=4\na=", model, everyValue)).toEqual({ text: "a=1\nb=2\nc=3", carried: 1, unplaced: ["d"] });
  });
});

describe("bringing values asks first", () => {
  // This year's California return already names this year's federal output; last year's names last year's.
  const target = [
    "Title: CA 540 2025",
    "FederalReturn:  /home/ada/2025/US_1040_out.txt   { File-name of the federal return output file }",
    "FileName  /home/ada/2025/US_1040_out.txt",
    "Name:  Ada",
    "L12\t;\t{ State wages }",
    "",
  ].join("\n");
  const source = "Title: CA 540 2024\nFederalReturn: ../2024/US_1040_out.txt\nFileName ../2024/US_1040_out.txt\nName: Ada\nL12 100\n 50 ;\n";

  it("lists each line it would change with its old and new value, marking the lines that name a file", () => {
    expect(carryChanges(target, source, templateModel)).toEqual([
      { key: "FederalReturn:", lineIndex: 1, before: "/home/ada/2025/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true, description: "File-name of the federal return output file", carries: false },
      { key: "FileName", lineIndex: 2, before: "/home/ada/2025/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true, description: "", carries: false },
      { key: "L12", lineIndex: 4, before: "", after: "100 50", namesFile: false, description: "State wages", carries: false },
    ]);
  });

  it("never replaces a line that names a file unless it is picked", () => {
    const kept = carryValues(target, source, templateModel, everyValue);
    expect(kept.carried).toBe(1);
    expect(kept.text.split("\n").slice(1, 3)).toEqual(target.split("\n").slice(1, 3));
    const picked = carryValues(target, source, templateModel, (change) => change.key === "FileName");
    expect(picked.carried).toBe(1);
    expect(picked.text.split("\n")[2]).toBe("FileName  ../2024/US_1040_out.txt");
    expect(picked.text.split("\n")[4]).toBe("L12\t;\t{ State wages }");
  });
});

describe("what carries from last year", () => {
  // Every line of every shipped form given a value, as a filled-in return of last year's would.
  const shipped = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));
  const filled = (blank: string) =>
    templateModel
      .fields(blank)
      .reverse()
      .reduce(
        (text, field) =>
          field.kind === "list" ? templateModel.setEntries(text, field, [{ value: "100", note: "" }]) : templateModel.setValue(text, field, "X"),
        blank,
      );
  const changes = formCatalogue.flatMap((form) => {
    const blank = readFileSync(shipped + form.templatePath, "utf8");
    return carryChanges(blank, filled(blank), templateModel).map((change) => ({ form: form.id, ...change }));
  });

  it("carries, over the shipped forms, exactly the names, numbers, birth dates, address, status, dependants, occupations and bank lines", () => {
    expect([...new Set(changes.filter((change) => change.carries).map((change) => change.key))].sort()).toEqual([
      "Account_Number:", "Account_Type:", "Address:", "Apt_Number:", "Business_Name:", "C_Business_Name:", "City:", "County:",
      "D_Employer_ID:",
      "Dependent1_Birth_Date:", "Dependent1_Birth_Year:", "Dependent1_First_Name:", "Dependent1_Last_Name:", "Dependent1_Name:", "Dependent1_Relationship:", "Dependent1_SSN:",
      "Dependent2_Birth_Date:", "Dependent2_Birth_Year:", "Dependent2_First_Name:", "Dependent2_Last_Name:", "Dependent2_Name:", "Dependent2_Relationship:", "Dependent2_SSN:",
      "Dependent3_Birth_Date:", "Dependent3_Birth_Year:", "Dependent3_First_Name:", "Dependent3_Last_Name:", "Dependent3_Name:", "Dependent3_Relationship:", "Dependent3_SSN:",
      "Designee_Name:", "E_Business_Address:", "E_City_State_Zip:", "Foreign_Country:", "Foreign_Postal_Code:", "Foreign_Province:",
      "L1i_Name:", "L1ii_Name:", "L1iii_Name:", "L1iv_Name:", "L1v_Name:",
      "Proprietor_Name:", "Proprietor_SSN:", "Qualifying_Person_Name:", "Routing_Number:",
      "Spouse_Birth_Date:", "Spouse_First_Name:", "Spouse_Initial:", "Spouse_Last_Name:", "Spouse_Occupation:", "Spouse_SSN:",
      "State:", "Status",
      "Your_Birth_Date:", "Your_First_Name:", "Your_Initial:", "Your_Last_Name:", "Your_Name:", "Your_Occupation:", "Your_SSN:", "Zip:",
    ]);
  });

  it("offers every amount, every trades list and every yearly answer unticked", () => {
    const offered = (form: string, key: string) => changes.find((change) => change.form === form && change.key === key);
    expect(changes.filter((change) => change.carries && change.after === "100")).toEqual([]);
    for (const [form, key] of [
      ["us-1040", "L1a"],
      ["us-1040", "SchD_Trades"],
      ["us-1040", "f8949_spreadsheet-A/D:"],
      ["us-1040", "Your_IP_PIN:"],
      ["us-1040", "Dependent1_Child_Tax_Credit?"],
      ["ca-540", "FederalReturn:"],
      ["ca-540", "L71"],
    ]) {
      expect(offered(form, key), `${form} ${key}`).toMatchObject({ carries: false });
    }
  });

  it("by default brings only the lines that carry", () => {
    const target = "Title: 2025\nYour_First_Name:\nStatus ?\nL1a ;\nYour_IP_PIN:\n";
    const source = "Title: 2024\nYour_First_Name: Ada\nStatus Single\nL1a 52000 ;\nYour_IP_PIN: 123456\n";
    expect(carryValues(target, source, templateModel)).toEqual({
      text: "Title: 2025\nYour_First_Name:\tAda\nStatus Single\nL1a ;\nYour_IP_PIN:\n",
      carried: 2,
      unplaced: [],
    });
  });
});

describe("a carried list keeps the template's comments where they stand", () => {
  const trades = "Title: 2024\nSchD_Trades\n  -100 1-1-24 200 2-2-24 { 500 Shares FBK }\n  -50 1-1-24 80 3-3-24\n ;\n";
  it.each([
    [
      "a comment line under a bare key",
      "SchD_Trades\n  { Enter for each: cost date, proceeds date }\n  ;\nL2 ;\n",
      "SchD_Trades\n  { Enter for each: cost date, proceeds date }\n  -100 1-1-24 200 2-2-24\t{ 500 Shares FBK }\n  -50 1-1-24 80 3-3-24\n  ;\nL2 ;\n",
    ],
    [
      "a comment over two lines under a described key",
      "SchD_Trades  { Capital gains }\n  { Enter for each:\n    cost date, proceeds date }\n  ;\n",
      "SchD_Trades  { Capital gains }\n  { Enter for each:\n    cost date, proceeds date }\n  -100 1-1-24 200 2-2-24\t{ 500 Shares FBK }\n  -50 1-1-24 80 3-3-24\n  ;\n",
    ],
    [
      "no comment below the key: the first entry takes the key line",
      "SchD_Trades\n  ;\n",
      "SchD_Trades\t-100 1-1-24 200 2-2-24\t{ 500 Shares FBK }\n  -50 1-1-24 80 3-3-24\n  ;\n",
    ],
  ])("%s", (_name, template, expected) => {
    const { text } = carryValues(`Title: 2025\n${template}`, trades, templateModel, () => true);
    expect(text).toBe(`Title: 2025\n${expected}`);
    // The solver reads the same records as last year's file holds, no comment glued onto the last.
    const entries = (t: string) => templateModel.fields(t).find((field) => field.key === "SchD_Trades")!.entries.map((e) => [e.value, e.note]);
    expect(entries(text)).toEqual(entries(trades));
  });
});
