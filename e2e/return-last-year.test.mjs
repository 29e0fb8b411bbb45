// "Start from last year" with the shipped copy: last year's US 1040 and California 540, under
// names of the user's own and titled with last year's year, are found in their folder; each
// form's values are shown for the user's word before anything is written, each line named by
// its description, only who and where ticked (last year's amounts and the lines naming other
// files unticked); the new forms hold the identity brought, this year's links between them, and
// the blank template everywhere else. The outcome names the forms found and the one not found.
// Cancel on a form's question brings nothing into it.
import assert from "node:assert/strict";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { projectRoot } from "./lib/app.mjs";
import { at, clickButtonIn, returnOutcome, startWithChooser } from "./editor-page.mjs";

const shipped = join(projectRoot, "vendor/opentaxsolver/2025/tax_form_files");

const LAST_US = `Title:  US Federal 1040 Tax Form - 2024

{ --- Your Name and Address --- }
Your_First_Name:  Ada
Your_Last_Name:   Lovelace
Your_SSN:    123-45-6789
Address:    12 Marylebone Rd
City:   San Jose
Zip:  95112

Status  Single

L1a    { Wages, salaries, tips }
       52000.00    { Analytical Engines Ltd }
       1250.50     { Babbage and Sons }
       ;
L2b    310.25  ;

{ A line this year's form no longer has }
Old_Line_2024:   gone
f8949_spreadsheet-A/D:    trades 2024.csv
`;

const LAST_CA = `Title:  CA State Tax Form 540 - 2024

FederalReturn:    Lovelace federal 2024_out.txt    { File-name of the federal return output file }
Your_First_Name:  Ada
Your_Last_Name:   Lovelace
Status    Single
L71    { California income tax withheld }
       2100.00  { Analytical Engines Ltd }
       ;
`;

let editor;
let app;
let lastYear;
before(async () => {
  editor = await startWithChooser(async (home) => {
    lastYear = join(home, "taxes 2024");
    await mkdir(lastYear);
    await writeFile(join(lastYear, "Lovelace federal 2024.txt"), LAST_US);
    await writeFile(join(lastYear, "Lovelace CA 2024.txt"), LAST_CA);
    // The federal solver's output starts with the return's title: it is no form file of its own.
    await writeFile(join(lastYear, "Lovelace federal 2024_out.txt"), "Title:  US Federal 1040 Tax Form - 2024\nL1a = 53250.50\n");
  });
  app = editor.app;
});
after(() => editor?.stop());

const template = (path) => readFile(join(shipped, path), "utf8");

/** The text with each line that starts with a key of `lines` put in the place of the lines given for it. */
function withLines(text, lines) {
  const keyOf = (line) => Object.keys(lines).find((key) => line === key || line.startsWith(`${key} `) || line.startsWith(`${key}\t`));
  const out = text.split("\n").flatMap((line) => lines[keyOf(line)] ?? [line]);
  // Each key stands once in the template: a key found on no line is a fault of the case.
  const used = text.split("\n").map(keyOf).filter(Boolean);
  assert.deepEqual(used.sort(), Object.keys(lines).sort());
  return out.join("\n");
}

const clickButton = (text) => clickButtonIn(app, ".return-view", text);
const answerQuestion = (text) => clickButtonIn(app, ".dialog", text);

/** The Bring values question now shown for `path`: each line's box, line, value now and value brought. */
const question = (path) =>
  app.waitFor(
    `the question for ${path}`,
    (from) => {
      const text = document.querySelector("#bring-values-text")?.textContent ?? "";
      if (!text.startsWith(`Bring these values from ${from}?`)) return null;
      return [...document.querySelectorAll(".bring-values-list tbody tr")].map((tr) => [
        tr.querySelector("input").checked,
        ...[...tr.querySelectorAll("td")].slice(1).map((td) => td.textContent),
      ]);
    },
    path,
  );

/** Opens the New return panel with the US 1040, California 540 and any other forms ticked, answers both folders and starts. */
async function startFromLastYear(folder, others = []) {
  await mkdir(folder);
  await editor.answer(folder, lastYear);
  await app.click(at.tab.return);
  await app.waitFor("the Return view", () => document.querySelector(".return-view") !== null);
  await clickButton("New return");
  for (const id of ["ca-540", ...others]) await app.click(`.new-return input[name="${id}"]`);
  await clickButton("Start from last year");
}

/** The Return view's word once the federal form has opened in the editor, which shows it in its fields. */
async function outcome(folder, text) {
  await app.waitFor(
    "the federal form to open",
    (loaded) => (document.querySelector(".status-banner")?.textContent === loaded ? loaded : null),
    `Loaded ${join(folder, "US_1040.txt")}.`,
  );
  await app.click(at.tab.return);
  return returnOutcome(app, text);
}

test("each form's values from last year are asked about, then written beside this year's links", async () => {
  const folder = join(editor.home, "taxes 2025");
  // Schedule C has no file last year: the outcome says so.
  await startFromLastYear(folder, ["us-1040-sched-c"]);
  const usFrom = join(lastYear, "Lovelace federal 2024.txt");
  const caFrom = join(lastYear, "Lovelace CA 2024.txt");
  const newOutput = join(folder, "US_1040_out.txt");

  assert.deepEqual(await question(usFrom), [
    [true, "Your_First_Name", "(empty)", "Ada"],
    [true, "Your_Last_Name", "(empty)", "Lovelace"],
    [true, "Your_SSN 123-45-6789", "(empty)", "123-45-6789"],
    [true, "Address Number and street", "(empty)", "12 Marylebone Rd"],
    [true, "City", "(empty)", "San Jose"],
    [true, "Zip", "(empty)", "95112"],
    [true, "Status", "(empty)", "Single"],
    // Last year's money is offered, not ticked.
    [false, "L1a Wages, salaries, tips (W-2 box 1): one W-2 per line, the…", "(empty)", "52000.00 1250.50"],
    [false, "L2b Taxable interest, or list the payers on Schedule B line 1…", "(empty)", "310.25"],
    [false, "f8949_spreadsheet-A/D Box A short term / Box D long term: Form 1099-B, basis… names a file", "(empty)", "trades 2024.csv"],
  ]);
  // Nothing is written while a question is open.
  assert.deepEqual(await readdir(folder), []);
  await answerQuestion("Bring 7 values");

  assert.deepEqual(await question(caFrom), [
    [false, "FederalReturn File-name of the federal return output file names a file", newOutput, "Lovelace federal 2024_out.txt"],
    [true, "Your_First_Name", "(empty)", "Ada"],
    [true, "Your_Last_Name", "(empty)", "Lovelace"],
    [true, "Status", "(empty)", "Single"],
    [false, "L71 California income tax withheld (Forms W-2 box 17, 1099),…", "(empty)", "2100.00"],
  ]);
  await answerQuestion("Bring 3 values");
  await outcome(
    folder,
    `Started a return of 3 forms in ${folder}. Last year's values went into 2 of them. ` +
      "Found last year's US 1040 (Lovelace federal 2024.txt), California 540 (Lovelace CA 2024.txt). " +
      "Not found in last year's folder: Schedule C.",
  );
  assert.deepEqual(await editor.asked(), ["folder\t~/", `folder\t${folder}`]);
  assert.deepEqual((await readdir(folder)).sort(), ["CA_540.txt", "US_1040.txt", "US_1040Sched_C.txt"]);

  // A value goes after the key's own spacing (a tab where it had none) and keeps a space before
  // the line's comment; the amounts left unticked stay blank.
  const us = withLines(await template("US_1040/US_1040_template.txt"), {
    "Your_First_Name:": ["Your_First_Name:\tAda"],
    "Your_Last_Name:": ["Your_Last_Name:\tLovelace"],
    "Your_SSN:": ["Your_SSN:    123-45-6789 { 123-45-6789 }"],
    "Address:": ["Address:    12 Marylebone Rd { Number and street }"],
    "City:": ["City:\tSan Jose"],
    "Zip:": ["Zip:\t95112"],
    Status: ["Status    Single { Single, Married/Joint, Married/Sep, Head_of_House, Widow(er) }"],
  });
  assert.equal(await readFile(join(folder, "US_1040.txt"), "utf8"), us);

  const ca = withLines(await template("CA_540/CA_540_2025_template.txt"), {
    // The link to this year's federal output stays: its line was left unticked.
    "FederalReturn:": [`FederalReturn:    ${newOutput} { File-name of the federal return output file }`],
    "Your_First_Name:": ["Your_First_Name:\tAda"],
    "Your_Last_Name:": ["Your_Last_Name:\tLovelace"],
    Status: ["Status    Single { Single, Married/Joint, Married/Sep, Head_of_House, Widow(er) }"],
  });
  assert.equal(await readFile(join(folder, "CA_540.txt"), "utf8"), ca);
  // The federal form is open in the editor.
  assert.equal(await app.script((css) => document.querySelector(css).value, at.savePath), join(folder, "US_1040.txt"));
});

test("Cancel on a form's question brings nothing into that form; the other still takes its values", async () => {
  const folder = join(editor.home, "taxes 2025 again");
  await startFromLastYear(folder);
  await question(join(lastYear, "Lovelace federal 2024.txt"));
  await answerQuestion("Cancel");
  await question(join(lastYear, "Lovelace CA 2024.txt"));
  await answerQuestion("Bring 3 values");
  await outcome(
    folder,
    `Started a return of 2 forms in ${folder}. Last year's values went into 1 of them. ` +
      "Found last year's US 1040 (Lovelace federal 2024.txt), California 540 (Lovelace CA 2024.txt).",
  );

  assert.equal(await readFile(join(folder, "US_1040.txt"), "utf8"), await template("US_1040/US_1040_template.txt"));
  const ca = await readFile(join(folder, "CA_540.txt"), "utf8");
  assert.match(ca, /^Your_First_Name:\tAda$/m);
  assert.ok(ca.includes(`\nFederalReturn:    ${join(folder, "US_1040_out.txt")} {`), ca);
});

// A US 1040 whose template has the line that takes last year's output to figure the carry-over
// (as OpenTaxSolver's own does; the shipped copy has none): it names last year's output, ticked.
test("D6 names last year's federal output when this year's form has the line", async () => {
  const ots = join(editor.home, "ots");
  await mkdir(join(ots, "tax_form_files", "US_1040"), { recursive: true });
  await mkdir(join(ots, "tax_form_files", "CA_540"), { recursive: true });
  const us = await template("US_1040/US_1040_template.txt");
  await writeFile(
    join(ots, "tax_form_files/US_1040/US_1040_template.txt"),
    us.replace("\nSchD_6 ", "\nD6    ;    { Short-term loss carry-over from last year, or last year's output file }\nSchD_6 "),
  );
  await writeFile(join(ots, "tax_form_files/CA_540/CA_540_2025_template.txt"), await template("CA_540/CA_540_2025_template.txt"));
  await app.type(at.folder, ots);
  const folder = join(editor.home, "taxes 2025 with D6");
  await startFromLastYear(folder);
  const output = join(lastYear, "Lovelace federal 2024_out.txt");
  const rows = await question(join(lastYear, "Lovelace federal 2024.txt"));
  assert.deepEqual(
    rows.find((row) => row[1].startsWith("D6 ")),
    [true, "D6 Short-term loss carry-over from last year, or last year's… names a file", "(empty)", output],
  );
  await answerQuestion("Bring 8 values");
  await question(join(lastYear, "Lovelace CA 2024.txt"));
  await answerQuestion("Cancel");
  await outcome(
    folder,
    `Started a return of 2 forms in ${folder}. Last year's values went into 1 of them. ` +
      "Found last year's US 1040 (Lovelace federal 2024.txt), California 540 (Lovelace CA 2024.txt). " +
      `Line D6 names last year's federal output (${output}), so the solver figures the loss carry-over from it.`,
  );
  const written = await readFile(join(folder, "US_1040.txt"), "utf8");
  assert.ok(written.includes(`\nD6    ${output};`), written);
  // Last year's amounts stay behind.
  assert.ok(written.includes("\nL2b    ;"), written);
});
