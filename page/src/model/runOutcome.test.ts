import { describe, expect, it } from "vitest";
import { faultPlace } from "./faultPlace";
import { runFailureReason, runFailureText, runFault, runSucceeded, type RunAnswer } from "./runOutcome";
import { parseTemplate } from "./template";

const run = (statusCode: number | null, stdout: string, outputText: string | null = null, stderr = ""): RunAnswer => ({ statusCode, stdout, stderr, outputText });

const SHEET_ERROR = "ERROR: Could not open f8949 spreadsheet file 'x_trades_AD.csv' for reading.";
const WRONG = "Warning: Looks like wrong Program for this Form-file.\n Expecting: 'US Federal 1040 Tax Form - 2025'\n But found: '1040 Schedule C - 2025 - EXAMPLE'\n";

describe("whether a run failed for the user", () => {
  it.each([
    ["a clean run", run(0, "", "L24 = 100.00\n"), null, ""],
    ["an ERROR line in the output of a run that exited 0", run(0, "", `L1 = 5\n${SHEET_ERROR}\nL24 = 0.00\n`), "error", SHEET_ERROR],
    ["an ERROR line on standard output of a run that exited 0", run(0, `${SHEET_ERROR}\n`, "L24 = 0.00\n"), "error", SHEET_ERROR],
    ["ERROR1, ERROR: … in any case after the word", run(0, "ERROR1: Found 'YourName:' when expecting 'Status'\n"), "error", "ERROR1: Found 'YourName:' when expecting 'Status'"],
    ["an ERROR line of a run that exited 1", run(1, `${SHEET_ERROR}\n`), "error", SHEET_ERROR],
    ["the wrong-program warning, exit 0", run(0, WRONG, "L24 = 0.00\n"), "wrongProgram", "Wrong solver for this file: it looks for the title 'US Federal 1040 Tax Form - 2025' but found '1040 Schedule C - 2025 - EXAMPLE'."],
    ["the wrong-program warning before the key it then stops at, exit 1", run(1, `${WRONG}ERROR1: Found 'L1' when expecting 'Status'\n`), "wrongProgram", "Wrong solver for this file: it looks for the title 'US Federal 1040 Tax Form - 2025' but found '1040 Schedule C - 2025 - EXAMPLE'."],
    ["exit 1 with the solver's reason", run(1, "Bad float 'abc', reading L1a\n"), "status", "Bad float 'abc', reading L1a"],
    ["exit 3 with no reason", run(3, "done\n"), "status", "The solver exited with status 3."],
    ["an end by a signal", run(null, ""), "status", "The solver exited with status unknown."],
    // Words that only contain the letters, or say "Error" in other letters, are no ERROR line.
    ["a key that holds the word", run(0, "", "L1 = 5\nNO_ERRORS = 0\n  Errors found: none\n"), null, ""],
  ])("%s", (_name, answer, kind, reason) => {
    expect(runFault(answer)?.kind ?? null).toBe(kind);
    expect(runSucceeded(answer)).toBe(kind === null);
    expect(runFailureReason(answer)).toBe(reason);
  });

  it.each([
    [run(0, "", `${SHEET_ERROR}\n`), `The solver reported an error, so its figures are wrong: ${SHEET_ERROR}`],
    [run(1, "Bad float 'abc', reading L1a\n"), "Solver exited with status 1. Bad float 'abc', reading L1a"],
    [run(null, ""), "Solver exited with status unknown."],
    [run(3, "done\n"), "Solver exited with status 3."],
    [run(0, WRONG), "The solver says this file is not of its form, so its figures are wrong. Wrong solver for this file: it looks for the title 'US Federal 1040 Tax Form - 2025' but found '1040 Schedule C - 2025 - EXAMPLE'."],
    [run(0, "", "L1 = 5\n"), ""],
  ])("says %# in the banner in plain words", (answer, text) => {
    expect(runFailureText(answer)).toBe(text);
  });

  it.each([
    ["the line naming the spreadsheet it could not open", SHEET_ERROR, "f8949_spreadsheet-A/D:"],
    ["the federal return's line", "ERROR: Could not open Federal return 'tax_form_files/US_1040/fed_out.txt'", "FederalReturn:"],
    ["the key a bad amount was read at", "Bad float '12x', reading L1a", "L1a"],
  ])("leads to %s", (_name, stdout, key) => {
    const text = [
      "Title: US Federal 1040 Tax Form - 2025",
      "L1a 12x ;",
      "f8949_spreadsheet-A/D:  x_trades_AD.csv",
      "FederalReturn: tax_form_files/US_1040/fed_out.txt",
      "",
    ].join("\n");
    const fault = runFault(run(1, stdout));
    expect(faultPlace(text, parseTemplate(text), fault!.reason)?.field.key).toBe(key);
  });
});
