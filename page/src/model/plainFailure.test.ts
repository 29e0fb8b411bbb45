import { describe, expect, it } from "vitest";
import { plainFailure } from "./plainFailure";

describe("plainFailure", () => {
  it.each([
    [
      "Could not read file /home/u/in.txt: No such file or directory (os error 2)",
      "Velltax could not open /home/u/in.txt: it is not there. (No such file or directory (os error 2))",
    ],
    [
      "Could not write file /r/out.txt: Permission denied (os error 13)",
      "Velltax could not save /r/out.txt: you do not have permission. (Permission denied (os error 13))",
    ],
    [
      "Could not write file /media/usb/a.txt: Read-only file system (os error 30)",
      "Velltax could not save /media/usb/a.txt: the disk can only be read. (Read-only file system (os error 30))",
    ],
    [
      "Could not list folder ~/none: No such file or directory (os error 2)",
      "Velltax could not look into the folder ~/none: it is not there. (No such file or directory (os error 2))",
    ],
    // A path may hold colons and spaces; the reason is what follows the last colon.
    [
      "Could not read file /home/u/tax: 2025/my return.txt: Is a directory (os error 21)",
      "Velltax could not open /home/u/tax: 2025/my return.txt: it is a folder, not a file. (Is a directory (os error 21))",
    ],
    [
      "Could not read file /r/scan.pdf.txt: stream did not contain valid UTF-8",
      "Velltax could not open /r/scan.pdf.txt: it is not a text file. (stream did not contain valid UTF-8)",
    ],
    // An error number without words here still gets the sentence of what was being done.
    [
      "Could not run solver /o/bin/taxsolve: Text file busy or odd (os error 999)",
      "Velltax could not start the solver /o/bin/taxsolve. (Text file busy or odd (os error 999))",
    ],
    [
      "OpenTaxSolver folder does not exist: /no/such/ots",
      "There is no folder /no/such/ots: choose your OpenTaxSolver folder again. (OpenTaxSolver folder does not exist: /no/such/ots)",
    ],
    [
      "Bundled OpenTaxSolver files were not found.",
      "Velltax could not find the OpenTaxSolver copy it came with: choose your own OpenTaxSolver folder. (Bundled OpenTaxSolver files were not found.)",
    ],
    [
      "/tmp/fifo is not a regular file.",
      "/tmp/fifo is not an ordinary file (it may be a folder or a device), so Velltax cannot use it. (/tmp/fifo is not a regular file.)",
    ],
  ])("%s", (host, shown) => {
    expect(plainFailure(host)).toBe(shown);
  });

  it.each([
    ["the page's own sentence", "Solver exited with status 1."],
    ["an unknown host text", "Use a file name only, without folder separators."],
    ["a known start with no reason after it", "Could not read file "],
  ])("leaves %s as it is", (_name, text) => {
    expect(plainFailure(text)).toBe(text);
  });
});
