import { describe, expect, it } from "vitest";
import { federalOutputSuggestion, folderOf, namesOutputFile, outputFileName } from "./outputFiles";
import { parseTemplate } from "./template";

describe("namesOutputFile", () => {
  // Lines as forms write them: a one-word value, text lines described on their line, above
  // it or over two lines, and lines that only look alike.
  const text = [
    "Federal_Output_File   federal_out.txt { File-name of the federal return output file. }",
    "Spouse_Output_File:\t{ Name of the spouse's output file, if any. }",
    "FedReturn:  { Federal filename (the output of the 1040 solver) }",
    "{ The output file the US 1040 solver wrote }",
    "FedFile:",
    "OtherFed:  { Name of the federal",
    "             output file }",
    "Notes:  { Anything you want to file, and the output you expect }",
    "L7  ;  { Wages; see the output file of your employer }",
    "L8  { Interest, from the output file of your bank }",
    "    50",
    "    ;",
    "YourName:  { First name }",
    "Status  Single  { Single, Married/Joint }",
  ].join("\n");
  it("takes the single-value lines whose description names an output file", () => {
    const named = parseTemplate(text).filter(namesOutputFile).map((field) => field.key);
    expect(named).toEqual(["Federal_Output_File", "Spouse_Output_File:", "FedReturn:", "FedFile:", "OtherFed:"]);
  });

  it("reads the description, not the comment", () => {
    expect(namesOutputFile({ kind: "text", description: "File-name of the US 1040 output" })).toBe(true);
  });
});

describe("federalOutputSuggestion", () => {
  it.each([
    [["CA_540_2025_out.txt", "US_1040_2025_out.txt", "US_1040Sched_C_2025_out.txt"], "CA_540_2025.txt", "US_1040_2025_out.txt"],
    [["US_1040_Sched_SE_2025_out.txt", "us1040_mine_out.txt"], "NJ_1040_2025.txt", "us1040_mine_out.txt"],
    [["NJ_1040_2025_out.txt", "my_1040_out.txt"], "NJ_1040_2025.txt", "my_1040_out.txt"],
    [["US_1040_2025_out.txt"], "US_1040_2025.txt", null],
    [["NJ_1040_2025_out.txt", "US_1040Sched_C_2025_out.txt"], "other.txt", null],
    [[], "CA_540_2025.txt", null],
  ])("among %j for %s gives %s", (names, own, suggestion) => {
    expect(federalOutputSuggestion(names, own)).toBe(suggestion);
  });
});

describe("paths", () => {
  it.each([
    ["/home/u/taxes/CA.txt", "/home/u/taxes"],
    ["~/taxes/CA.txt", "~/taxes"],
    ["/CA.txt", "/"],
    ["CA.txt", "."],
  ])("the folder of %s is %s", (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });

  it.each([
    ["US_1040_2025.txt", "US_1040_2025_out.txt"],
    ["return.v2.txt", "return.v2_out.txt"],
    ["noext", "noext_out.txt"],
    [".hidden", ".hidden_out.txt"],
  ])("the output of %s is %s", (name, output) => {
    expect(outputFileName(name)).toBe(output);
  });
});
