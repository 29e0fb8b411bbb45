// The user's own OpenTaxSolver folder and the return's own folder: a folder typed in
// the field is checked and its template loads at once; a loaded file picks its form
// by title; a saved return is computed beside itself, so a state return finds the
// federal output by a relative name. The OpenTaxSolver copy here is made by the test:
// two templates and two small solver scripts, laid out as a real copy is.
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";
import { at, chooseForm, rawText, runCommand, startEditor } from "./editor-page.mjs";

const US_TEMPLATE = [
  "Title:  US Federal 1040 Tax Form - 2025",
  "",
  "{ --- Income --- }",
  "L1a\t\t;\t{ Wages, box 1 }",
  "L2b\t\t;\t{ Taxable interest }",
  "",
].join("\n");

const CA_TEMPLATE = [
  "Title:  CA State Tax Form 540 - 2025",
  "",
  "FedReturn:\t\t{ File-name of the federal return output file, as US_1040_2025_out.txt }",
  "L12\t\t;\t{ State wages }",
  "",
].join("\n");

// Each solver writes {stem}_out.txt beside its input, in the folder it runs in.
const US_SOLVER = `#!/bin/sh
out="\${1%.*}_out.txt"
{ echo "Test federal solver"; grep -v '^Title' "$1"; echo "Total tax: 123.00"; } > "$out"
`;
const CA_SOLVER = `#!/bin/sh
out="\${1%.*}_out.txt"
fed=$(sed -n 's/^FedReturn:[[:space:]]*\\([^[:space:]{]*\\).*/\\1/p' "$1")
if [ ! -f "$fed" ]; then echo "Cannot open federal output file '$fed'"; exit 1; fi
{ echo "Test state solver"; echo "Federal part:"; cat "$fed"; } > "$out"
`;

// The copy's help for the US 1040's lines, as its own program shows it.
const INSTRUCTIONS = "Instructions:\n[L2b] Taxable interest\nFrom each 1099-INT, box 1.\n\n- include interest on savings bonds\n";

let home;
let app;
let ots;
let returns;

before(async () => {
  home = await makeHome();
  ots = join(home, "Downloads", "OpenTaxSolver2025_test");
  returns = join(home, "taxes");
  for (const [path, text] of [
    ["tax_form_files/US_1040/US_1040_template.txt", US_TEMPLATE],
    // A template name of last year: the form's template is found by the words of its title.
    ["tax_form_files/CA_540/CA_540_2024_template.txt", CA_TEMPLATE],
    ["bin/taxsolve_US_1040_2025", US_SOLVER],
    ["bin/taxsolve_CA_540_2025", CA_SOLVER],
    ["src/formdata/f1040_instructions.dat", INSTRUCTIONS],
  ]) {
    await mkdir(join(ots, path, ".."), { recursive: true });
    await writeFile(join(ots, path), text);
  }
  await chmod(join(ots, "bin/taxsolve_US_1040_2025"), 0o755);
  await chmod(join(ots, "bin/taxsolve_CA_540_2025"), 0o755);
  await mkdir(returns, { recursive: true });
  app = await startEditor({ home });
});
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

const page = () =>
  app.script(
    (form, folder) => ({
      form: document.querySelector(form).value,
      folder: document.querySelector(folder).value,
      check: [...document.querySelectorAll(".folder-check p")].map((p) => p.textContent),
      title: document.querySelector(".workspace-header h2").textContent,
    }),
    at.form,
    at.folder,
  );

// Settling the folder checks it before the load starts, so the banner is awaited by its text.
const noticeBecomes = (text) =>
  app.waitFor(
    `the notice ${text}`,
    (expected) => !document.querySelector(".sidebar > button").disabled && document.querySelector(".status-banner")?.textContent === expected,
    text,
  );

const raw = async () => {
  await app.click(at.tab.raw);
  return rawText(app);
};

test("a folder typed in the field is checked and its template loads at once", async () => {
  await app.click(at.tab.raw);
  await app.type(at.folder, `${ots}\uE007`);
  await until("the template of the typed folder", async () => (await rawText(app)) === US_TEMPLATE).catch(async () => {
    throw new Error(`the template did not load: ${JSON.stringify(await page())}`);
  });
  // The forms lacking their files are named once each form has been looked for.
  const check = await app.waitFor("the forms not ready, named", () => {
    const lines = [...document.querySelectorAll(".folder-check p")].map((p) => p.textContent);
    return lines.length === 2 ? lines : null;
  });
  assert.deepEqual(check, [
    "tax_form_files/ ✓, bin/ ✓: 2 of 25 forms ready",
    "Not ready here: Schedule C, Schedule SE, Schedule 1-A and 20 more (each needs its template in tax_form_files/ and its solver in bin/).",
  ]);
  // The stand-in's note goes with the shipped copy.
  assert.equal(await app.script(() => document.querySelector(".stand-in-note")), null);
});

test("the forms the copy lacks are greyed in the form list with the reason, the two it has are not", async () => {
  const options = await app.script((form) => [...document.querySelectorAll(`${form} option`)].map((o) => [o.value, o.disabled, o.textContent]), at.form);
  assert.deepEqual(
    options.filter(([, disabled]) => !disabled).map(([id]) => id),
    ["us-1040", "ca-540"],
  );
  assert.equal(options.length, 25);
  assert.deepEqual(options.find(([id]) => id === "mi-1040"), ["mi-1040", true, "Michigan 1040 — not in this OpenTaxSolver copy"]);
  await app.screenshot("own-folder-forms-greyed");
  // The copy's California template has last year's name: it is found by its title.
  await chooseForm(app, "ca-540");
  await noticeBecomes("Loaded California 540 template.");
  assert.equal(await raw(), CA_TEMPLATE);
  await chooseForm(app, "us-1040");
  await noticeBecomes("Loaded US 1040 template.");
});

test("a line's instructions in the copy open under its control, and the search finds the line by their words", async () => {
  await app.click(at.tab.fields);
  await app.click(await app.waitFor("the line's instructions", () => document.querySelector(".line-help__toggle") !== null).then(() => ".line-help__toggle"));
  const shown = await app.waitFor("the instructions opened", () => {
    const help = document.querySelector(".line-help__text");
    return help && {
      line: help.closest(".tax-field").querySelector(".tax-field__label").textContent,
      toggle: document.querySelector(".line-help__toggle").textContent,
      text: [...help.children].map((c) => c.textContent),
    };
  });
  assert.deepEqual(shown, {
    line: "L2b",
    toggle: "Instructions: Taxable interest",
    text: ["From each 1099-INT, box 1.", "include interest on savings bonds"],
  });
  await app.type(at.search, "interest taxable");
  assert.equal(await app.waitFor("one field found", () => document.querySelector(".field-count").textContent === "1 field"), true);
  await app.session.clear(await app.find(at.search));
});

test("a loaded file of another form brings its form along", async () => {
  const path = join(returns, "CA_540_2025.txt");
  await writeFile(path, CA_TEMPLATE.replace("FedReturn:\t\t", "FedReturn:\tmy1040_out.txt\t").replace("L12\t\t;", "L12\t48000 ;"));
  await app.type(at.loadPath, path);
  assert.deepEqual(await runCommand(app, at.loadFile), {
    kind: "notice",
    text: `Loaded ${path}. Its title is that of California 540, so the form is now California 540.`,
  });
  const shown = await page();
  assert.deepEqual([shown.form, shown.title], ["ca-540", "California 540"]);
  assert.equal(await app.script((css) => document.querySelector(css).value, at.inputName), "CA_540_2025.txt");
});

test("a saved return is computed in its own folder, its output beside it", async () => {
  await chooseForm(app, "us-1040");
  await noticeBecomes("Loaded US 1040 template.");
  assert.equal(await raw(), US_TEMPLATE);
  const path = join(returns, "my1040.txt");
  await app.type(at.savePath, path);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const output = join(returns, "my1040_out.txt");
  const tiles = await app.script(() => [...document.querySelectorAll(".result-meta strong")].map((s) => s.textContent));
  // Status, output file and the run's time.
  assert.deepEqual(tiles.slice(0, 2), ["Completed", output]);
  assert.equal(tiles.length, 3);
  assert.match(await readFile(output, "utf8"), /^Test federal solver\n[\s\S]*Total tax: 123\.00\n$/);
  assert.equal(await app.script(() => document.querySelector(".stand-in-result")), null);
});

test("a state return naming the federal output by a relative name computes in its folder", async () => {
  const path = join(returns, "CA_540_2025.txt");
  await app.type(at.loadPath, path);
  await runCommand(app, at.loadFile);
  assert.equal((await page()).form, "ca-540");
  // The line naming the federal output offers the folder's output files, the federal one first.
  await app.click(at.tab.fields);
  const offered = await app.waitFor("the output files of the return's folder", () => {
    const options = [...document.querySelectorAll(".output-picker option")].map((o) => o.textContent);
    return options.length > 1 ? options : null;
  });
  assert.deepEqual(offered, ["Pick an output file of this folder", "my1040_out.txt (federal return)"]);
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const state = await readFile(join(returns, "CA_540_2025_out.txt"), "utf8");
  assert.match(state, /^Test state solver\nFederal part:\nTest federal solver\n/);
});

// Changing the folder keeps the open return: only the solvers change.
const keptOpen = () => `${join(returns, "CA_540_2025.txt")} stays open; the next computation uses this folder's solvers.`;

test("the stand-in says it computed no tax", async () => {
  await app.type(at.folder, "__bundled__\uE007");
  await noticeBecomes(keptOpen());
  assert.equal(
    await app.text(".stand-in-note p"),
    "The bundled copy is a stand-in: it totals the amounts you enter and computes no tax.",
  );
  await runCommand(app, at.computeTax);
  assert.equal(await app.text(".stand-in-result"), "Stand-in totals: no tax was computed");
});

test("while the stand-in is in use, the copy found on this machine is offered at the top of the smallest window", async () => {
  await app.resize(960, 680);
  await app.waitFor("a 960 x 680 window", () => innerWidth === 960 && innerHeight === 680);
  const offer = `Use the OpenTaxSolver 2025 found in ${ots}`;
  const shown = await app.waitFor("the offer", (text) => {
    const button = [...document.querySelectorAll(".stand-in-note button")].find((b) => b.textContent === text);
    if (!button) return null;
    const r = button.getBoundingClientRect();
    return { inView: r.top >= 0 && r.bottom <= innerHeight / 3 && r.right <= innerWidth, folder: document.querySelector(".sidebar input").value };
  }, offer);
  assert.deepEqual(shown, { inView: true, folder: "Bundled stand-in" });
  // The offer came after the first frame: it took no height, so nothing below it moved.
  const heights = await app.script(() => {
    const note = document.querySelector(".stand-in-note");
    const bare = note.cloneNode(true);
    bare.querySelectorAll(".stand-in-note__ways button:not(:last-child)").forEach((button) => button.remove());
    note.after(bare);
    const both = [note.getBoundingClientRect().height, bare.getBoundingClientRect().height];
    bare.remove();
    return both;
  });
  assert.equal(heights[0], heights[1]);
  await app.screenshot("own-folder-offer");
  await app.click(".stand-in-note button");
  await noticeBecomes(keptOpen());
  assert.equal((await page()).folder, ots);
  assert.equal(await app.script(() => document.querySelector(".stand-in-note")), null);
});
