import { describe, expect, it } from "vitest";
import { folderCheckText, formList, isBundledRoot } from "./folderCheck";

describe("folderCheckText", () => {
  const own = { bundled: false, missingForms: null };
  const facts = (hasTemplates: boolean, hasBin: boolean, formsReady: number) => ({ path: "/o/ots", hasTemplates, hasBin, formsReady });
  it.each([
    ["all ready", facts(true, true, 22), own, "tax_form_files/ ✓, bin/ ✓: 22 of 22 forms ready", ""],
    ["some ready, the missing ones not yet known", facts(true, true, 3), own, "tax_form_files/ ✓, bin/ ✓: 3 of 22 forms ready", ""],
    [
      "one missing, named",
      facts(true, true, 21),
      { bundled: false, missingForms: ["Form 2210"] },
      "tax_form_files/ ✓, bin/ ✓: 21 of 22 forms ready",
      "Not ready here: Form 2210 (each needs its template in tax_form_files/ and its solver in bin/).",
    ],
    [
      "many missing, the first named and the rest counted",
      facts(true, true, 17),
      { bundled: false, missingForms: ["US 1040", "Form 2210", "Form 8606", "Ohio IT 1040", "California 540"] },
      "tax_form_files/ ✓, bin/ ✓: 17 of 22 forms ready",
      "Not ready here: US 1040, Form 2210, Form 8606 and 2 more (each needs its template in tax_form_files/ and its solver in bin/).",
    ],
    ["no bin/", facts(true, false, 0), own, "tax_form_files/ ✓, bin/ missing: 0 of 22 forms ready", "No bin/ in /o/ots, so there are no solvers to compute with."],
    ["no templates", facts(false, true, 0), own, "tax_form_files/ missing, bin/ ✓: 0 of 22 forms ready", "No tax_form_files/ in /o/ots, so there are no blank templates to load."],
    [
      "neither",
      facts(false, false, 0),
      own,
      "tax_form_files/ missing, bin/ missing: 0 of 22 forms ready",
      "/o/ots is not an OpenTaxSolver folder: choose the OpenTaxSolver2025 folder itself.",
    ],
    [
      "the bundled copy without bin/, as after the program was moved",
      facts(true, false, 0),
      { bundled: true, missingForms: null },
      "tax_form_files/ ✓, bin/ missing: 0 of 22 forms ready",
      "Velltax looked for its bundled copy in /o/ots and found no bin/ there; the program may have been moved away from the files it came with.",
    ],
    [
      "the bundled copy with neither part",
      facts(false, false, 0),
      { bundled: true, missingForms: null },
      "tax_form_files/ missing, bin/ missing: 0 of 22 forms ready",
      "Velltax looked for its bundled copy in /o/ots and found no tax_form_files/ or bin/ there; the program may have been moved away from the files it came with.",
    ],
  ])("%s", (_name, checked, context, summary, reason) => {
    expect(folderCheckText(checked, 22, context)).toEqual({ summary, reason });
  });
});

describe("formList", () => {
  it.each([
    [["A"], "A"],
    [["A", "B"], "A and B"],
    [["A", "B", "C"], "A, B and C"],
    [["A", "B", "C", "D"], "A, B, C and 1 more"],
  ])("%j", (titles, text) => {
    expect(formList(titles)).toBe(text);
  });
});

describe("isBundledRoot", () => {
  it.each([
    ["__bundled__", true],
    [" __bundled__\n", true],
    ["", true],
    ["   ", true],
    ["__BUNDLED__", false],
    ["bundled", false],
    ["/opt/OpenTaxSolver2025", false],
  ])("%j is %s", (root, bundled) => {
    expect(isBundledRoot(root)).toBe(bundled);
  });
});
