import { describe, expect, it } from "vitest";
import { CommandFailure } from "../platform/invoke";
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

  // The host's failures as they arrive: the code decides, the number only picks among its causes.
  it.each([
    [
      "not_found",
      "Could not read file /home/u/in.txt: No such file or directory (os error 2)",
      "Velltax could not open /home/u/in.txt: it is not there. (No such file or directory (os error 2))",
    ],
    [
      "not_found",
      "Could not read file /home/u/in.txt/x: Not a directory (os error 20)",
      "Velltax could not open /home/u/in.txt/x: part of the path is a file, not a folder. (Not a directory (os error 20))",
    ],
    [
      "permission_denied",
      "Could not write file /media/usb/a.txt: Read-only file system (os error 30)",
      "Velltax could not save /media/usb/a.txt: the disk can only be read. (Read-only file system (os error 30))",
    ],
    [
      "failed",
      "Could not write file /r/a.txt: No space left on device (os error 28)",
      "Velltax could not save /r/a.txt: the disk is full. (No space left on device (os error 28))",
    ],
    [
      "invalid",
      "Could not read file /r/scan.pdf.txt: stream did not contain valid UTF-8",
      "Velltax could not open /r/scan.pdf.txt: it is not a text file. (stream did not contain valid UTF-8)",
    ],
    // A reason the system gave in other words, or without its number, is still told by the code.
    [
      "not_found",
      "Could not run solver /o/bin/taxsolve: the file went away",
      "Velltax could not start the solver /o/bin/taxsolve: it is not there. (the file went away)",
    ],
    [
      "permission_denied",
      "Could not write file /r/a.txt: Permission denied (os error 999)",
      "Velltax could not save /r/a.txt: you do not have permission. (Permission denied (os error 999))",
    ],
    // The code wins over a number that would say otherwise.
    [
      "permission_denied",
      "Could not read file /r/a.txt: No such file or directory (os error 2)",
      "Velltax could not open /r/a.txt: you do not have permission. (No such file or directory (os error 2))",
    ],
    [
      "busy",
      "Could not run solver /o/bin/taxsolve: Is a directory (os error 21)",
      "Velltax could not start the solver /o/bin/taxsolve. (Is a directory (os error 21))",
    ],
    [
      "not_found",
      "Solver binary does not exist: /o/bin/taxsolve_US_1040",
      "This form's solver is not in the OpenTaxSolver folder: /o/bin/taxsolve_US_1040 is missing. (Solver binary does not exist: /o/bin/taxsolve_US_1040)",
    ],
    [
      "too_large",
      "/r/huge.txt is larger than 256 MiB.",
      "/r/huge.txt is too large for a tax return: Velltax reads files up to 256 MiB. (/r/huge.txt is larger than 256 MiB.)",
    ],
    // A whole text told under another code is not that sentence.
    ["invalid", "Solver binary does not exist: /o/bin/x", "Solver binary does not exist: /o/bin/x"],
    ["failed", "Use a file name only, without folder separators.", "Use a file name only, without folder separators."],
  ])("a host failure coded %s: %s", (code, host, shown) => {
    expect(plainFailure(new CommandFailure(host, code))).toBe(shown);
  });

  it.each([
    ["the page's own sentence", "Solver exited with status 1."],
    ["an unknown host text", "Use a file name only, without folder separators."],
    ["a known start with no reason after it", "Could not read file "],
  ])("leaves %s as it is", (_name, text) => {
    expect(plainFailure(text)).toBe(text);
  });
});
