// The desktop's file chooser, through the host's test seam: what the chooser answers reaches the path fields,
// "~/" paths mean the home folder, and each chooser starts where the current path is.
// Needs the host's choose_path and its "~/" expansion.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { until } from "./lib/processes.mjs";
import { at, banner, fieldControl, rawText, startWithChooser, typeInto } from "./editor-page.mjs";

const chooser = {
  folder: ".sidebar > label:nth-of-type(1) .icon-button",
  load: ".sidebar > label:nth-of-type(3) .icon-button",
  saveAs: ".sidebar > label:nth-of-type(4) .icon-button",
};

let editor;
let home;
let app;
before(async () => {
  editor = await startWithChooser();
  ({ app, home } = editor);
});
after(() => editor?.stop());

const value = (css) => app.script((selector) => document.querySelector(selector).value, css);
const asked = () => editor.asked();

test("Save as saves where the chooser says, a home-relative path included", async () => {
  await mkdir(join(home, "returns"));
  await editor.answer("~/returns/my1040.txt");
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await app.click(chooser.saveAs);
  // The page is idle until the chooser answers: the banner is read once the chosen path is in.
  await app.waitFor("the chosen save path", (css) => document.querySelector(css).value === "~/returns/my1040.txt", at.savePath);
  const shown = await banner(app);
  assert.equal(shown.kind, "notice");
  assert.match(shown.text, /^Saved .*returns\/my1040\.txt\.$/);
  assert.equal(await value(at.savePath), "~/returns/my1040.txt");
  await app.click(at.tab.raw);
  assert.equal(await readFile(join(home, "returns/my1040.txt"), "utf8"), await rawText(app));
  assert.deepEqual(await asked(), ["save\t~/US_1040_2025.txt"]);
});

test("a cancelled chooser changes nothing; a chosen file fills the load path and loads", async () => {
  await editor.answer("");
  await app.click(chooser.load);
  await until("the chooser to be asked", async () => (await asked()).length === 2);
  await app.click(at.tab.raw);
  const before = await rawText(app);
  // The load path shows the file that is open, the one just saved.
  assert.equal(await value(at.loadPath), "~/returns/my1040.txt");
  const other = join(home, "other.txt");
  await writeFile(other, "{ --- Mine --- }\nL1  12 ;  { Wages }\n");
  await editor.answer(other);
  await app.click(chooser.load);
  assert.deepEqual(await banner(app), {
    kind: "notice",
    text: `Loaded ${other}. It has no Title: line, so the form stays US 1040.`,
  });
  assert.equal(await value(at.loadPath), other);
  await app.click(at.tab.raw);
  assert.notEqual(before, await rawText(app));
  assert.equal(await rawText(app), "{ --- Mine --- }\nL1  12 ;  { Wages }\n");
  // Both start at the file the working text was saved to.
  assert.deepEqual((await asked()).slice(1), ["open\t~/returns/my1040.txt", "open\t~/returns/my1040.txt"]);
});

test("the folder chooser fills the OpenTaxSolver folder", async () => {
  await editor.answer("/opt/OpenTaxSolver2025");
  await app.click(chooser.folder);
  await app.waitFor("the folder to be filled", (css) => document.querySelector(css).value === "/opt/OpenTaxSolver2025", at.folder);
  assert.equal((await asked()).at(-1), "folder\t~/");
});
