import { describe, expect, it } from "vitest";
import { folderCheckText, isBundledRoot } from "./folderCheck";

describe("folderCheckText", () => {
  it.each([
    [
      { has_templates: true, has_bin: true, forms_ready: 22 },
      "tax_form_files/ ✓, bin/ ✓: 22 of 22 forms ready",
      "",
    ],
    [
      { has_templates: true, has_bin: true, forms_ready: 3 },
      "tax_form_files/ ✓, bin/ ✓: 3 of 22 forms ready",
      "",
    ],
    [
      { has_templates: true, has_bin: false, forms_ready: 0 },
      "tax_form_files/ ✓, bin/ missing: 0 of 22 forms ready",
      "No bin/ here, so there are no solvers to compute with.",
    ],
    [
      { has_templates: false, has_bin: true, forms_ready: 0 },
      "tax_form_files/ missing, bin/ ✓: 0 of 22 forms ready",
      "No tax_form_files/ here, so there are no blank templates to load.",
    ],
    [
      { has_templates: false, has_bin: false, forms_ready: 0 },
      "tax_form_files/ missing, bin/ missing: 0 of 22 forms ready",
      "This is not an OpenTaxSolver folder: choose the OpenTaxSolver2025 folder itself.",
    ],
  ])("%j", (facts, summary, reason) => {
    expect(folderCheckText(facts, 22)).toEqual({ summary, reason });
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
