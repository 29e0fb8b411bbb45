import { describe, expect, it } from "vitest";
import { findForm, formCatalogue, formsInCategory } from "./catalogue";

// California's underpayment worksheet goes with the California return: no refund of its own.
const STATE_WORKSHEETS = new Set(["ca-5805"]);

// The rows themselves live in catalogue.json, which the build and the host's
// tests read too (they check each row against the assembled shipped copy). Here:
// the shape of every row, and the irregular names that a tidy-up would "fix".
describe("form catalogue", () => {
  it("holds the 25 forms of OpenTaxSolver 2025 with unique ids, solvers and templates", () => {
    expect(formCatalogue).toHaveLength(25);
    for (const key of ["id", "solverName", "templatePath", "defaultFileName"] as const) {
      expect(new Set(formCatalogue.map((form) => form[key])).size).toBe(25);
    }
    for (const form of formCatalogue) {
      expect(["Federal", "State"]).toContain(form.category);
      expect(form.templatePath).toMatch(/^tax_form_files\/[^/]+\/[^/]+\.txt$/);
      expect(form.defaultFileName).toMatch(/\.txt$/);
      expect(form.solverName).toMatch(/^taxsolve_/);
    }
  });

  it.each([
    ["form-8606", "taxsolve_f8606", "tax_form_files/Form_8606/Form_8606_template.txt", "f8606"],
    ["hsa-8889", "taxsolve_HSA_f8889", "tax_form_files/HSA_Form_8889/HSA_Form_8889_template.txt", "f8889"],
    ["us-1040-sched-c", "taxsolve_US_1040_Sched_C_2025", "tax_form_files/US_1040_Sched_C/US_1040Sched_C_2025_template.txt", "f1040sc"],
    ["ma-1", "taxsolve_MA_1_2025", "tax_form_files/MA_1/ma_1_2025_template.txt", "MA_1"],
    ["nc-d400", "taxsolve_NC_D400_2025", "tax_form_files/NC_D400/NC_400_2025_template.txt", "NC"],
    ["oh-it1040", "taxsolve_OH_IT1040_2025", "tax_form_files/OH_IT1040/OH_IT1040_2025_template.txt", "OH_PIT_IT1040"],
    ["ny-it201", "taxsolve_NY_IT201_2025", "tax_form_files/NY_IT201/NY_IT201_2025_template.txt", "NY_it201"],
    // The forms beyond the first 22: names whose years lag, a solver without a year, no PDF data known.
    ["az-140", "taxsolve_AZ_140_2025", "tax_form_files/AZ_140/AZ_140_2022_template.txt", null],
    ["mi-1040", "taxsolve_MI_1040_2025", "tax_form_files/MI_1040/MI_1040_2024_template.txt", null],
    ["us-1040-sched-1a", "taxsolve_US_1040_Sched_1-A", "tax_form_files/US_1040_Sched_1-A/US_1040_Sched_1-A_template.txt", null],
    ["ca-5805", "taxsolve_CA_5805_2025", "tax_form_files/Form_CA_5805/Form_5805_template.txt", null],
  ])("%s keeps its irregular names", (id, solverName, templatePath, pdfDataName) => {
    const form = findForm(id);
    expect([form.id, form.solverName, form.templatePath, form.pdfDataName]).toEqual([id, solverName, templatePath, pdfDataName]);
  });

  it.each([
    ["ma-1", "Massachusetts Form 1"],
    ["form-8606", "Form 8606"],
    ["va-760", "Virginia 760"],
    ["US-1040", "US 1040"],
    ["ma-1 ", "US 1040"],
    ["retired-form", "US 1040"],
    // Not a form of OpenTaxSolver 2025: a preference that still names it falls back.
    ["form-2441", "US 1040"],
    ["az-140", "Arizona 140"],
    ["ca-5805", "California 5805"],
    ["", "US 1040"],
    [undefined, "US 1040"],
    [null, "US 1040"],
  ])("findForm(%j) gives %s", (id, title) => {
    expect(findForm(id).title).toBe(title);
  });

  it.each([
    ["Federal", 13, "US 1040", "HSA Form 8889"],
    ["State", 12, "Arizona 140", "Virginia 760"],
  ])("%s holds %i forms from %s to %s", (category, count, first, last) => {
    const forms = formsInCategory(category);
    expect([forms.length, forms[0].title, forms.at(-1)!.title]).toEqual([count, first, last]);
  });

  it("says in a few words what each form is for, without repeating its title", () => {
    for (const form of formCatalogue) {
      expect(form.description, form.id).toMatch(/^[A-Z][^\n]{10,70}[^.\s]$/);
      expect(form.description.toLowerCase(), form.id).not.toContain(form.title.toLowerCase());
    }
    expect(findForm("form-2210").description).toBe("Underpayment of estimated tax penalty");
  });

  it.each(["federal", "", "Local"])("no form has the category %j", (category) => {
    expect(formsInCategory(category)).toEqual([]);
  });

  it("names the forms each form reads by ids of the catalogue, each through its own line", () => {
    const ids = new Set(formCatalogue.map((form) => form.id));
    for (const form of formCatalogue) {
      for (const read of form.reads) expect([ids.has(read.form), read.form === form.id, read.key], form.id).toEqual([true, false, expect.stringMatching(/^\S+$/)]);
    }
    expect(findForm("az-140").reads).toEqual([{ form: "us-1040", key: "FileName1040:" }]);
    expect(findForm("us-1040-sched-1a").reads).toEqual([{ form: "us-1040", key: "FileName1040:" }]);
    expect([findForm("mi-1040").reads, findForm("ca-5805").reads]).toEqual([[], []]);
  });

  it("names the summary figures of every form in a shape the summary can use", () => {
    for (const form of formCatalogue) {
      const parts = form.resultLines.flatMap((line) => (line.part ? [line.part] : []));
      expect(new Set(parts).size, form.id).toBe(parts.length);
      for (const line of form.resultLines) {
        expect(line.caption, form.id).toMatch(/^\S/);
        for (const code of line.lines) expect(code, form.id).toMatch(/^L\d+[a-z]?$/);
        // Only the rest of an overpayment may be figured rather than read, from the two lines it lies between.
        // A verdict is the output's own sentence after the check box it names.
        if (line.part === "verdict") expect([line.lines, line.verdictAfter?.length], form.id).toEqual([[], expect.any(Number)]);
        else if (line.lines.length === 0) expect([line.part, parts], form.id).toEqual(["rest", expect.arrayContaining(["overpaid", "refund"])]);
        if (line.uncertain || line.markedBy) expect(line.note, `${form.id} ${line.caption}`).toMatch(/\S/);
      }
      // A return: its refund, amount owed, total tax, the income its tax starts from and its taxable income.
      if (form.id === "us-1040" || (form.category === "State" && !STATE_WORKSHEETS.has(form.id))) {
        expect(parts.filter((part) => part === "refund" || part === "owed"), form.id).toEqual(["refund", "owed"]);
        expect(form.resultLines.filter((line) => !line.part).length, form.id).toBeGreaterThanOrEqual(3);
      }
    }
  });
});
