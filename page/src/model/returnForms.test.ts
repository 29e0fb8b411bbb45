import { describe, expect, it } from "vitest";
import { findForm } from "./catalogue";
import {
  computeOrder,
  formStatuses,
  linkField,
  linksOf,
  linkTarget,
  readsOf,
  recogniseForm,
  statusText,
  type FolderFile,
  type ReturnForm,
} from "./returnForms";
import { parseTemplate } from "./template";

describe("which form reads which, from the catalogue", () => {
  it.each([
    ["ca-540", [["us-1040", "FileName"]]],
    ["nc-d400", [["us-1040", "FedReturn"]]],
    ["ny-it201", [["us-1040", "FileName"]]],
    ["or-40", [["us-1040", "FileName1040:"]]],
    ["form-8960", [["us-1040", "Form1040FileName:"]]],
    ["form-8829", [["us-1040-sched-c", "FileNameSchC"]]],
    ["form-8995", [["us-1040", "FileName1040"], ["us-1040-sched-c", "FileNameSchC"]]],
    ["us-1040", [["form-8959", "Form8959FileName:"], ["form-8960", "Form8960FileName:"]]],
    ["ma-1", []],
    ["va-760", []],
  ])("%s", (id, reads) => {
    expect(findForm(id).reads.map((read) => [read.form, read.key])).toEqual(reads);
  });
});

describe("the order forms are computed in", () => {
  const order = (names: string[], reads: Record<string, string[]>) =>
    computeOrder(names, new Map(Object.entries(reads))).map((step) => (step.loop ? `(${step.names.join(" ")})` : step.names[0]));

  it.each([
    ["forms read by others come first", ["CA", "US"], { CA: ["US"] }, ["US", "CA"]],
    ["a chain", ["F8995", "CA", "US", "SchC"], { F8995: ["US", "SchC"], CA: ["US"], US: ["SchC"] }, ["SchC", "US", "F8995", "CA"]],
    ["a form no other reads keeps its place", ["MA", "CA", "US"], { CA: ["US"] }, ["MA", "US", "CA"]],
    ["a missing form is left out", ["CA", "US"], { CA: ["US"], US: ["F8959"] }, ["US", "CA"]],
    ["two forms that read each other are one loop", ["CA", "US", "F8960"], { CA: ["US"], US: ["F8960"], F8960: ["US"] }, ["(US F8960)", "CA"]],
    ["a loop round about three forms", ["A", "B", "C", "D"], { A: ["B"], B: ["C"], C: ["A"], D: ["C"] }, ["(A B C)", "D"]],
    ["a form reading its own output", ["A"], { A: ["A"] }, ["(A)"]],
  ])("%s", (_name, names, reads, expected) => {
    expect(order(names, reads)).toEqual(expected);
  });
});

const titles = new Map<string, string | null>([
  ["us-1040", "US 1040 Individual Income Tax Return 2025"],
  ["ca-540", "CA Form 540 California Resident Income Tax Return 2025"],
  ["form-8960", "Form 8960"],
  ["form-8959", "Form 8959"],
  ["ma-1", null],
]);

describe("recognising a form file by its title line", () => {
  it.each([
    ["Title:  US 1040 Individual Income Tax Return 2025", "us-1040"],
    ["Title: US 1040  Individual Income Tax Return 2025 - EXAMPLE, Ada Lovelace", "us-1040"],
    ["Title:US1040IndividualIncomeTaxReturn2025", "us-1040"],
    ["\uFEFFTitle: CA Form 540 California Resident Income Tax Return 2025", "ca-540"],
    ["Title: Form 8960 Net Investment Income Tax", "form-8960"],
    ["Title: US 1040 Individual Income Tax Return 2024", null],
    ["US 1040 Individual Income Tax Return 2025", null],
    ["Title:", null],
  ])("%j", (line, id) => {
    expect(recogniseForm(line, titles)?.id ?? null).toBe(id);
  });
});

describe("links between the forms of a folder", () => {
  const ca = findForm("ca-540");
  it("finds the catalogue's line, and the described line in copies that name it otherwise", () => {
    const real = "Title: CA 540\nFileName  ../fed/US_1040_out.txt\nL1 ;\n";
    const ours = "Title: CA 540\nFederalReturn:  US_1040_out.txt   { File-name of the federal return output file }\n";
    expect(linksOf(ca, real, "/home/ada/2025")).toEqual([{ key: "FileName", value: "../fed/US_1040_out.txt", target: "/home/ada/fed/US_1040_out.txt" }]);
    expect(linksOf(ca, ours, "/home/ada/2025")).toEqual([{ key: "FederalReturn:", value: "US_1040_out.txt", target: "/home/ada/2025/US_1040_out.txt" }]);
    expect(linkField(ca, "us-1040", parseTemplate(ours))?.key).toBe("FederalReturn:");
    expect(linkField(ca, "form-8960", parseTemplate(ours))).toBeUndefined();
  });

  it.each([
    ["/r", "", ""],
    ["/r", "a_out.txt", "/r/a_out.txt"],
    ["/r", "./a_out.txt", "/r/a_out.txt"],
    ["/r/2025", "../2024/a_out.txt", "/r/2024/a_out.txt"],
    ["/r", "/x//y/../a_out.txt", "/x/a_out.txt"],
  ])("%s + %j names %j", (folder, value, target) => {
    expect(linkTarget(folder, value)).toBe(target);
  });
});

const file = (name: string, modified: number, outputModified: number | null): FolderFile => ({ name, firstLine: "", modified, outputModified });
const IDS: Record<string, string> = { "US_1040.txt": "us-1040", "Form_8960.txt": "form-8960", "CA_540.txt": "ca-540" };
const form = (name: string, modified: number, outputModified: number | null, links: string[] = []): ReturnForm => ({
  file: file(name, modified, outputModified),
  form: findForm(IDS[name]),
  links: links.map((value) => ({ key: "FileName", value, target: linkTarget("/r", value) })),
});

describe("reading the folder's links", () => {
  it("makes edges to forms of the folder, and names a missing file only inside the folder", () => {
    const forms = [
      form("US_1040.txt", 1, null, ["Form_8960_out.txt", "Form_8959_out.txt"]),
      form("Form_8960.txt", 1, null, ["US_1040_out.txt"]),
      form("CA_540.txt", 1, null, ["/r/US_1040_out.txt", "/elsewhere/x_out.txt", "old_out.txt", "gone_out.txt"]),
    ];
    const names = new Set(["US_1040.txt", "Form_8960.txt", "CA_540.txt", "old_out.txt"]);
    expect(Object.fromEntries(readsOf("/r", forms, names))).toEqual({
      "US_1040.txt": { reads: ["Form_8960.txt"], missing: ["Form_8959_out.txt"] },
      "Form_8960.txt": { reads: ["US_1040.txt"], missing: [] },
      "CA_540.txt": { reads: ["US_1040.txt"], missing: ["gone_out.txt"] },
    });
  });
});

describe("what is out of date", () => {
  // US (read by CA) and F8960 read each other; times are file and output modification times.
  const statuses = (
    us: [number, number | null],
    f8960: [number, number | null],
    ca: [number, number | null],
    session: { editedOpen?: string; failures?: Map<string, string> } = {},
  ) => {
    const forms = [
      form("US_1040.txt", ...us, ["Form_8960_out.txt"]),
      form("Form_8960.txt", ...f8960, ["US_1040_out.txt"]),
      form("CA_540.txt", ...ca, ["US_1040_out.txt"]),
    ];
    const result = formStatuses(forms, readsOf("/r", forms, new Set(forms.map((f) => f.file.name))), session);
    return [...result.values()].map(statusText);
  };

  it.each([
    ["nothing computed", [1, null], [1, null], [1, null], {}, ["Not computed yet", "Not computed yet", "Not computed yet"]],
    ["all computed in order", [1, 10], [1, 11], [1, 12], {}, ["Computed", "Computed", "Computed"]],
    ["computed in the same instant", [1, 10], [1, 10], [1, 10], {}, ["Computed", "Computed", "Computed"]],
    ["the federal form saved after", [20, 10], [1, 11], [1, 12], {}, ["Edited since computed", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
    ["the federal form computed again alone", [1, 20], [1, 11], [1, 12], {}, ["Computed", "Computed", "Computed before US 1040 changed"]],
    ["the federal form open with unsaved edits", [1, 10], [1, 11], [1, 12], { editedOpen: "US_1040.txt" }, ["Edited since computed", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
    ["a form of the loop edited", [1, 10], [15, 11], [1, 12], {}, ["Computed before Form 8960 changed", "Edited since computed", "Computed"]],
    ["a loop computed in rounds, each run saving its file", [14, 15], [12, 13], [16, 17], {}, ["Computed", "Computed", "Computed"]],
    ["the state form never computed", [1, 10], [1, 11], [1, null], {}, ["Computed", "Computed", "Not computed yet"]],
    [
      "a failed run",
      [1, 10],
      [1, 11],
      [1, 12],
      { failures: new Map([["CA_540.txt", "Bad float 'x', reading L7"]]) },
      ["Computed", "Computed", "Failed: Bad float 'x', reading L7"],
    ],
  ] as const)("%s", (_name, us, f8960, ca, session, expected) => {
    expect(statuses([...us], [...f8960], [...ca], session as never)).toEqual(expected);
  });

  // What each form's last run read, by the form read: US 1040 and Form 8960 read each other; California reads US 1040.
  const read = (us: string, f8960: string, ca = us) =>
    new Map([
      ["US_1040.txt", new Map([["Form_8960.txt", f8960]])],
      ["Form_8960.txt", new Map([["US_1040.txt", us]])],
      ["CA_540.txt", new Map([["US_1040.txt", ca]])],
    ]);
  const outputs = (us: string, f8960: string) => new Map([["US_1040.txt", us], ["Form_8960.txt", f8960]]);

  it.each([
    // The federal form computed again with no change: its output is newer, and holds the same.
    ["an output computed again unchanged", [1, 20], [1, 21], [1, 12], read("u1", "n1"), outputs("u1", "n1"), ["Computed", "Computed", "Computed"]],
    ["an output that now holds something else", [1, 20], [1, 21], [1, 12], read("u1", "n1"), outputs("u2", "n1"), ["Computed", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
    ["an older output put back, its time older than the reader's", [1, 5], [1, 11], [1, 12], read("u1", "n1"), outputs("u0", "n1"), ["Computed", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
    ["an output gone since it was read", [1, null], [1, 11], [1, 12], read("u1", "n1"), new Map([["Form_8960.txt", "n1"]]), ["Not computed yet", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
    ["a read form edited since it was computed, whatever its output holds", [30, 20], [1, 21], [1, 22], read("u1", "n1"), outputs("u1", "n1"), ["Edited since computed", "Computed before US 1040 changed", "Computed before US 1040 changed"]],
  ] as const)("by content: %s", (_name, us, f8960, ca, lastRead, now, expected) => {
    const forms = [
      form("US_1040.txt", us[0], us[1], ["Form_8960_out.txt"]),
      form("Form_8960.txt", f8960[0], f8960[1], ["US_1040_out.txt"]),
      form("CA_540.txt", ca[0], ca[1], ["US_1040_out.txt"]),
    ];
    const result = formStatuses(forms, readsOf("/r", forms, new Set(forms.map((f) => f.file.name))), { lastRead, outputs: now });
    expect([...result.values()].map(statusText)).toEqual(expected);
  });

  it("says that a form reads the output of a form whose last run failed", () => {
    const forms = [form("US_1040.txt", 1, 10, []), form("CA_540.txt", 1, 12, ["US_1040_out.txt"])];
    const failures = new Map([["US_1040.txt", "ERROR: Could not open f8949 spreadsheet file 'a.csv' for reading."]]);
    const result = formStatuses(forms, readsOf("/r", forms, new Set(["US_1040.txt", "CA_540.txt"])), { failures });
    expect([...result.values()].map(statusText)).toEqual([
      "Failed: ERROR: Could not open f8949 spreadsheet file 'a.csv' for reading.",
      "Reads the output of US 1040, whose last run failed",
    ]);
  });

  it("names a missing file before anything else but a failure", () => {
    const forms = [form("CA_540.txt", 1, 10, ["US_1040_out.txt"])];
    const result = formStatuses(forms, readsOf("/r", forms, new Set(["CA_540.txt"])));
    expect(statusText(result.get("CA_540.txt")!)).toBe("US_1040_out.txt is missing");
  });
});
