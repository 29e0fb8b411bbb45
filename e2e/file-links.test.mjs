// A state return that names the federal output as OpenTaxSolver's own program writes it,
// relative to the OpenTaxSolver folder, kept in a folder of the user's own: the fields view
// says where the file is found, the return computes with its output beside it, and a name
// that is found nowhere is shown and asked about before any run. The OpenTaxSolver folder
// is a copy of the shipped one, whose stand-in opens the federal return as the solvers do.
import assert from "node:assert/strict";
import { cp, mkdir, readFile, writeFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { buildDir, makeHome, removeHome } from "./lib/app.mjs";
import { at, banner, fieldControl, keys, runCommand, startEditor, typeInto } from "./editor-page.mjs";

const FED = "tax_form_files/US_1040/fed_2025_out.txt";
const RETURN = [
  "Title:  CA State Tax Form 540 - 2025 - California Resident Income Tax Return",
  "",
  "{ --- Federal Return --- }",
  `FederalReturn:    ${FED}    { File-name of the federal return output file }`,
  "",
  "{ --- Income --- }",
  "L12    48000 ;    { State wages }",
  "",
].join("\n");

let home;
let app;
let ots;
let returnPath;

before(async () => {
  home = await makeHome();
  ots = join(home, "OpenTaxSolver2025_copy");
  await cp(join(buildDir, "vendor/opentaxsolver/2025"), ots, { recursive: true });
  await writeFile(join(ots, FED), "Title: US 1040\nL11 = 52000.00\n");
  await mkdir(join(home, "taxes"), { recursive: true });
  returnPath = join(home, "taxes", "CA_540_2025.txt");
  await writeFile(returnPath, RETURN);
  app = await startEditor({ home });
});
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

const linkStatus = (expected) =>
  app.waitFor(
    `the line naming the federal return to say ${expected}`,
    (text) => {
      const shown = (document.querySelector(".file-link__text") ?? document.querySelector(".file-link"))?.textContent ?? "";
      return shown === text ? shown : null;
    },
    expected,
  ).catch(async (error) => {
    const shown = await app.script(() => document.querySelector(".file-link")?.textContent ?? "(nothing)");
    throw new Error(`${error.message}; shown: ${shown}`);
  });

test("a return naming the federal output from the OpenTaxSolver folder computes, its output beside it", async () => {
  await app.type(at.folder, `${ots}\uE007`);
  await app.waitFor("the template of the typed folder", () => document.querySelector(".status-banner")?.textContent === "Loaded US 1040 template.");
  await app.type(at.loadPath, returnPath);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
  await app.click(at.tab.fields);
  await linkStatus(`Found: ${join(ots, FED)}`);

  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const output = await readFile(join(home, "taxes", "CA_540_2025_out.txt"), "utf8");
  assert.match(output, new RegExp(`^FederalReturn: ${FED}$`, "m"));
  assert.match(output, /^L12 = 48000$/m);
  assert.equal(existsSync(join(ots, "CA_540_2025_out.txt")), false);
  assert.equal(await readFile(returnPath, "utf8"), RETURN);
});

test("a name found nowhere is shown in the fields view and asked about before the run", async () => {
  await app.click(at.tab.fields);
  const missingName = "tax_form_files/US_1040/none_out.txt";
  const input = await fieldControl(app, "FederalReturn");
  await typeInto(app, input, `${keys.ctrl}a${keys.release}`);
  await typeInto(app, input, missingName);
  const where = join(home, "taxes", missingName);
  await linkStatus(`Not found: ${where} — compute the US 1040 first, or choose the file.`);
  await app.screenshot("file-links-missing");

  await app.click(at.computeTax);
  const asked = await app.waitFor("the question about the missing file", () => {
    const dialog = document.querySelector(".dialog");
    return dialog && { text: dialog.querySelector("p").textContent, listed: [...dialog.querySelectorAll("li")].map((li) => li.textContent) };
  });
  assert.deepEqual(asked, {
    text: "The solver will not find these files that the return names. Compute anyway?",
    listed: [`FederalReturn: ${where}`],
  });
  await app.click('.dialog [data-choice="cancel"]');
  assert.deepEqual(await banner(app), { kind: "none", text: "" });
  // Nothing ran: the return on disk still names the federal output that exists.
  assert.equal(await readFile(returnPath, "utf8"), RETURN);

  // Computed anyway, the stand-in stops as a solver does.
  await app.click(at.computeTax);
  await app.waitFor("the question again", () => document.querySelector(".dialog") !== null);
  await app.click('.dialog [data-choice="compute"]');
  assert.deepEqual(await banner(app), { kind: "error", text: "Solver exited with status 1." });
  const console = await app.waitFor("the solver's console", () => document.querySelector(".console-output pre")?.textContent);
  assert.equal(console, `Could not open Federal return '${missingName}'\n`);
});
