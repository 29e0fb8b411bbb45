import { describe, expect, it } from "vitest";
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
    const { text, carried, unplaced } = carryValues(TEMPLATE, LAST_YEAR, templateModel);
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
    expect(carryValues(target, source, templateModel)).toEqual({ text: target, carried: 0, unplaced });
  });

  it("gives the n-th occurrence of a key to the n-th occurrence in the template", () => {
    expect(carryValues("L1 ;\nL2 ;\nL1 ;\n", "L1 1 ;\nL1 2 ;\nL1 3 ;\n", templateModel)).toEqual({
      text: "L1 1;\nL2 ;\nL1 2;\n",
      carried: 2,
      unplaced: ["L1"],
    });
  });

  it("keeps the template's values where the other file's are empty, and never takes its title", () => {
    const target = "Title: New\nL1 5 ;\nName: Bo\n";
    // An empty line has nothing to carry, so it is not listed even when its key is gone.
    expect(carryValues(target, "Title: Old\nL1 ;\nName:\nGone ;\nGone2:\n", templateModel)).toEqual({ text: target, carried: 0, unplaced: [] });
  });

  it("writes a text line's whole text, a \";\" included, in place of the template's, and keeps its comment", () => {
    const target = "Address: PO Box 1; Suite 2  { Street }\nCity:{ Town }\n";
    expect(carryValues(target, "Address:\t12 Main St ; Apt 4\nCity: Springfield\n", templateModel)).toEqual({
      text: "Address: 12 Main St ; Apt 4  { Street }\nCity:\tSpringfield { Town }\n",
      carried: 2,
      unplaced: [],
    });
  });

  it("keeps CR LF on every line it writes and every other line byte for byte", () => {
    const target = "Title: T\r\nL1\t;\t{ Wages }\r\nL2\t;\r\n{ end }\r\n";
    const { text } = carryValues(target, "L1 10 {a}\n 20\n ;\nL2 3 ;\n", templateModel);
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
    expect(carryValues("a=1\nb=2\nc=", "c=3\nd=4\na=", model)).toEqual({ text: "a=1\nb=2\nc=3", carried: 1, unplaced: ["d"] });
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
      { key: "FederalReturn:", lineIndex: 1, before: "/home/ada/2025/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true },
      { key: "FileName", lineIndex: 2, before: "/home/ada/2025/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true },
      { key: "L12", lineIndex: 4, before: "", after: "100 50", namesFile: false },
    ]);
  });

  it("never replaces a line that names a file unless it is picked", () => {
    const kept = carryValues(target, source, templateModel);
    expect(kept.carried).toBe(1);
    expect(kept.text.split("\n").slice(1, 3)).toEqual(target.split("\n").slice(1, 3));
    const picked = carryValues(target, source, templateModel, (change) => change.key === "FileName");
    expect(picked.carried).toBe(1);
    expect(picked.text.split("\n")[2]).toBe("FileName  ../2024/US_1040_out.txt");
    expect(picked.text.split("\n")[4]).toBe("L12\t;\t{ State wages }");
  });
});
