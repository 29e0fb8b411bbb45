// @vitest-environment node
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { formCatalogue } from "./catalogue";
import {
  candidatePaths,
  chooseRunFolder,
  fileLinks,
  lookRequest,
  looksFrom,
  missingLinks,
  planLinks,
  type FileLink,
  type Look,
} from "./fileLinks";
import { parseTemplate } from "./template";

describe("which lines name another file", () => {
  // Lines as the 2025 forms and users' returns write them, and lines that only look alike.
  const text = [
    "Title:  CA Form 540 - 2025 -- EXAMPLE.txt",
    "FederalReturn:    { File-name of the federal return output file }",
    "FedReturn   fed_out.txt   { Federal output }",
    "FileName   ../US_1040/fed_2025_out.txt",
    "FileName1040:  tax_form_files/US_1040/fed_2025_out.txt",
    "Form1040FileName:",
    "Form8959FileName:  f8959_out.txt",
    "FileNameSchC:  sched_c_out.txt",
    "f8949_spreadsheet-A/D:  ~/trades/2025 brokerage.csv",
    "f8949_spreadsheet-B/E:",
    "Prior_Year_Return:  /home/u/2024/fed_2024_out.txt",
    "Broker_Export:  trades.tsv",
    "Spouse_Output_File:  { Name of the spouse's output file, if any. }",
    "YourName:  Ada B. Lovelace",
    "Status  Single  { Single, Married/Joint }",
    "L7  ;  { Wages; see the output file of your employer }",
    "Notes:  { Anything to file }",
  ].join("\n");

  it("takes text lines and one-word values by their key, description or file name, never a list or the title", () => {
    const links = fileLinks(parseTemplate(text)).map((link) => [link.field.key, link.name, link.target]);
    const us = { kind: "output", form: "the US 1040" };
    expect(links).toEqual([
      ["FederalReturn:", "", us],
      ["FedReturn", "fed_out.txt", us],
      ["FileName", "../US_1040/fed_2025_out.txt", us],
      ["FileName1040:", "tax_form_files/US_1040/fed_2025_out.txt", us],
      ["Form1040FileName:", "", us],
      ["Form8959FileName:", "f8959_out.txt", { kind: "output", form: "Form 8959" }],
      ["FileNameSchC:", "sched_c_out.txt", { kind: "output", form: "Schedule C" }],
      ["f8949_spreadsheet-A/D:", "~/trades/2025 brokerage.csv", { kind: "trades" }],
      ["f8949_spreadsheet-B/E:", "", { kind: "trades" }],
      ["Prior_Year_Return:", "/home/u/2024/fed_2024_out.txt", { kind: "output", form: null }],
      ["Broker_Export:", "trades.tsv", { kind: "trades" }],
      ["Spouse_Output_File:", "", { kind: "output", form: null }],
    ]);
  });

  it("finds in the shipped templates only the US 1040's trades spreadsheet lines, Schedule 1-A's US 1040 line and each state return's federal return line", () => {
    const shippedCopy = fileURLToPath(new URL("../../../vendor/opentaxsolver/2025/", import.meta.url));
    const found = formCatalogue.flatMap((form) =>
      fileLinks(parseTemplate(readFileSync(shippedCopy + form.templatePath, "utf8"))).map((link) => `${form.id} ${link.field.key}`),
    );
    const spreadsheets = ["A/D", "B/E", "C/F", "G/J", "H/K", "I/L"].map((boxes) => `us-1040 f8949_spreadsheet-${boxes}:`);
    // California 5805 goes with the California return and reads no other output.
    const states = formCatalogue.filter((form) => form.category === "State" && form.id !== "ca-5805").map((form) => `${form.id} FederalReturn:`);
    expect(found).toEqual([...spreadsheets, "us-1040-sched-1a FileName1040:", ...states]);
  });
});

describe("candidate paths", () => {
  it.each([
    ["an absolute name, only as written", "/home/u/fed_out.txt", "/home/u/taxes/CA.txt", [["asWritten", "/home/u/fed_out.txt"]]],
    [
      "a relative name, beside the return and in the OpenTaxSolver folder",
      "tax_form_files/US_1040/fed_out.txt",
      "/home/u/taxes/CA.txt",
      [["returnFolder", "/home/u/taxes/tax_form_files/US_1040/fed_out.txt"], ["otsFolder", "tax_form_files/US_1040/fed_out.txt"]],
    ],
    ["a name going up from a return in the root folder", "../fed_out.txt", "/CA.txt", [["returnFolder", "/../fed_out.txt"], ["otsFolder", "../fed_out.txt"]]],
    ["a name beside a return kept under the home folder", "fed_out.txt", "~/taxes/CA.txt", [["returnFolder", "~/taxes/fed_out.txt"], ["otsFolder", "fed_out.txt"]]],
    [
      'a "~/" name, which the solver does not read as home, also at home',
      "~/taxes/fed_out.txt",
      "/home/u/taxes/CA.txt",
      [["returnFolder", "/home/u/taxes/~/taxes/fed_out.txt"], ["otsFolder", "~/taxes/fed_out.txt"], ["home", "~/taxes/fed_out.txt"]],
    ],
    ["a relative name of a return with no file yet", "fed_out.txt", "", [["otsFolder", "fed_out.txt"]]],
    ["nothing named", "", "/home/u/taxes/CA.txt", []],
  ])("%s", (_case, name, filePath, expected) => {
    expect(candidatePaths(name, filePath).map((c) => [c.place, c.path])).toEqual(expected);
  });
});

const OTS = "/opt/OpenTaxSolver2025";
const RET = "/home/u/taxes";
const field = (key: string, value: string) => parseTemplate(`${key}  ${value}\n`)[0];
const link = (name: string, key = "FederalReturn:"): FileLink => fileLinks([field(key, name)])[0];
const look = (place: Look["place"], path: string, found: boolean): Look => ({ place, path, found });
const inReturn = (name: string, found: boolean) => look("returnFolder", `${RET}/${name}`, found);
const inOts = (name: string, found: boolean) => look("otsFolder", `${OTS}/${name}`, found);

describe("the run folder", () => {
  it.each([
    ["nothing named: the return's folder", [], true, "returnFolder"],
    ["every name beside the return", [[inReturn("a", true), inOts("a", false)]], true, "returnFolder"],
    ["found in both: the return's folder, as before", [[inReturn("a", true), inOts("a", true)]], true, "returnFolder"],
    ["named as OpenTaxSolver's own program names them", [[inReturn("t/a", false), inOts("t/a", true)], [inReturn("t/b", false), inOts("t/b", true)]], true, "otsFolder"],
    ["more names resolve in the OpenTaxSolver folder", [[inReturn("a", true), inOts("a", false)], [inReturn("t/b", false), inOts("t/b", true)], [inReturn("t/c", false), inOts("t/c", true)]], true, "otsFolder"],
    ["as many either way: the return's folder", [[inReturn("a", true), inOts("a", false)], [inReturn("t/b", false), inOts("t/b", true)]], true, "returnFolder"],
    ["absolute names count for neither", [[look("asWritten", "/x/a", true)], [inReturn("b", true), inOts("b", false)]], true, "returnFolder"],
    ["found nowhere: the return's folder", [[inReturn("a", false), inOts("a", false)]], true, "returnFolder"],
    ["no file: its scratch folder, never the OpenTaxSolver folder", [[inOts("t/a", true)]], false, "returnFolder"],
  ] as const)("%s", (_case, looks, hasFile, folder) => {
    expect(chooseRunFolder(looks, hasFile)).toBe(folder);
  });
});

describe("what each link says", () => {
  const fed = "tax_form_files/US_1040/fed_2025_out.txt";
  it.each([
    ["found beside the return", link("fed_out.txt"), [inReturn("fed_out.txt", true), inOts("fed_out.txt", false)], true,
      { found: true, path: `${RET}/fed_out.txt`, elsewhere: null, text: `Found: ${RET}/fed_out.txt` }],
    ["found where OpenTaxSolver's own program looks", link(fed), [inReturn(fed, false), inOts(fed, true)], true,
      { found: true, path: `${OTS}/${fed}`, elsewhere: null, text: `Found: ${OTS}/${fed}` }],
    ["missing everywhere: what to do", link(fed), [inReturn(fed, false), inOts(fed, false)], true,
      { found: false, path: `${RET}/${fed}`, elsewhere: null, text: `Not found: ${RET}/${fed} — compute the US 1040 first, or choose the file.` }],
    ["a missing spreadsheet", link("trades.csv", "f8949_spreadsheet-A/D:"), [inReturn("trades.csv", false), inOts("trades.csv", false)], true,
      { found: false, path: `${RET}/trades.csv`, elsewhere: null, text: `Not found: ${RET}/trades.csv — choose the spreadsheet file.` }],
    ["a missing Schedule C output", link("c_out.txt", "FileNameSchC:"), [inReturn("c_out.txt", false)], true,
      { found: false, path: `${RET}/c_out.txt`, elsewhere: null, text: `Not found: ${RET}/c_out.txt — compute Schedule C first, or choose the file.` }],
    ["an absolute name", link("/srv/fed_out.txt"), [look("asWritten", "/srv/fed_out.txt", false)], true,
      { found: false, path: "/srv/fed_out.txt", elsewhere: null, text: "Not found: /srv/fed_out.txt — compute the US 1040 first, or choose the file." }],
    ['a "~/" name found only at home', link("~/fed_out.txt"), [inReturn("~/fed_out.txt", false), inOts("~/fed_out.txt", false), look("home", "/home/u/fed_out.txt", true)], true,
      { found: false, path: `${RET}/~/fed_out.txt`, elsewhere: "/home/u/fed_out.txt", text: `Not found where the solver will look (${RET}/~/fed_out.txt); the file is at /home/u/fed_out.txt.` }],
    ["no file yet, the name found in the OpenTaxSolver folder", link(fed), [inOts(fed, true)], false,
      { found: false, path: null, elsewhere: `${OTS}/${fed}`, text: `Not found: the return has no file yet, so the solver looks for ${fed} in a private folder; the file is at ${OTS}/${fed}.` }],
    ["no file yet, the name found nowhere", link("fed_out.txt"), [inOts("fed_out.txt", false)], false,
      { found: false, path: null, elsewhere: null, text: "Not found: the return has no file yet, so the solver looks for fed_out.txt in a private folder — save the return beside the file, or choose the file." }],
  ] as const)("%s", (_case, one, looks, hasFile, status) => {
    expect(planLinks([one], [looks], hasFile).statuses).toEqual([status]);
  });

  it("with names found in different folders, runs where most resolve and offers the full path of the other", () => {
    const links = [link("fed_out.txt"), link("t/b_out.txt", "Form8959FileName:"), link("t/c_out.txt", "Form8960FileName:"), link("", "FileNameSchC:")];
    const looks = [
      [inReturn("fed_out.txt", true), inOts("fed_out.txt", false)],
      [inReturn("t/b_out.txt", false), inOts("t/b_out.txt", true)],
      [inReturn("t/c_out.txt", false), inOts("t/c_out.txt", true)],
      [],
    ];
    const plan = planLinks(links, looks, true);
    expect(plan.runFolder).toBe("otsFolder");
    expect(plan.statuses.map((s) => s && [s.found, s.path, s.elsewhere])).toEqual([
      [false, `${OTS}/fed_out.txt`, `${RET}/fed_out.txt`],
      [true, `${OTS}/t/b_out.txt`, null],
      [true, `${OTS}/t/c_out.txt`, null],
      null,
    ]);
    expect(missingLinks(links, plan)).toEqual([`FederalReturn: ${OTS}/fed_out.txt`]);
  });
});

describe("the look request", () => {
  it("asks about every candidate once and gives each answer back to its link", () => {
    const links = [link("/srv/a_out.txt"), link("t/b_out.txt"), link("~/c.csv", "f8949_spreadsheet-A/D:")];
    const { candidates, request } = lookRequest(links, "~/taxes/CA.txt");
    expect(request).toEqual({
      paths: ["/srv/a_out.txt", "~/taxes/t/b_out.txt", "~/taxes/~/c.csv", "~/c.csv"],
      inOtsFolder: ["t/b_out.txt", "~/c.csv"],
    });
    const answer = {
      paths: [
        { path: "/srv/a_out.txt", found: true },
        { path: "/home/u/taxes/t/b_out.txt", found: false },
        { path: "/home/u/taxes/~/c.csv", found: false },
        { path: "/home/u/c.csv", found: true },
      ],
      inOtsFolder: [
        { path: `${OTS}/t/b_out.txt`, found: true },
        { path: `${OTS}/~/c.csv`, found: false },
      ],
    };
    expect(looksFrom(candidates, answer)).toEqual([
      [look("asWritten", "/srv/a_out.txt", true)],
      [look("returnFolder", "/home/u/taxes/t/b_out.txt", false), look("otsFolder", `${OTS}/t/b_out.txt`, true)],
      [look("returnFolder", "/home/u/taxes/~/c.csv", false), look("otsFolder", `${OTS}/~/c.csv`, false), look("home", "/home/u/c.csv", true)],
    ]);
  });
});
