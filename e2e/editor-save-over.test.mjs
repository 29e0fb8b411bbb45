// OpenTaxSolver's own templates and examples are the user's blank starting points: a save over
// one asks first, and "Save as" saves the return in the user's own folder instead.
import assert from "node:assert/strict";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { projectRoot } from "./lib/app.mjs";
import { at, banner, fieldControl, runCommand, startWithChooser, typeInto } from "./editor-page.mjs";

let editor;
let home;
let app;
let template;
before(async () => {
  // A folder of the user's with OpenTaxSolver's shape, so that nothing shipped is at risk.
  editor = await startWithChooser(async (home) => {
    const folder = join(home, "OpenTaxSolver2025", "tax_form_files", "US_1040");
    await mkdir(folder, { recursive: true });
    template = join(folder, "US_1040_template.txt");
    await copyFile(join(projectRoot, "vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt"), template);
  });
  ({ app, home } = editor);
});
after(() => editor?.stop());

const question = () => app.waitFor("the question", () => document.querySelector("[role=alertdialog]")?.textContent ?? null);

test("a save over a template in the OpenTaxSolver folder asks; Cancel writes nothing, Save as saves in the home folder", async () => {
  const original = await readFile(template, "utf8");
  await app.type(at.folder, join(home, "OpenTaxSolver2025"));
  await app.session.sendKeys(await app.find(at.folder), "\uE007");
  await banner(app);
  await app.type(at.loadPath, template);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");

  await app.click(at.saveFile);
  assert.equal(
    await question(),
    "US_1040_template.txt is one of OpenTaxSolver's own files, a blank starting point. Save your return as a file of your own?Save asReplace itCancel",
  );
  await app.click('[role=alertdialog] [data-choice="cancel"]');
  await banner(app);
  assert.equal(await readFile(template, "utf8"), original);

  const mine = join(home, "my 1040.txt");
  await editor.answer(mine);
  await app.click(at.saveFile);
  await question();
  await app.click('[role=alertdialog] [data-choice="saveAs"]');
  // The chooser is asked before the save starts: wait for the save's own word.
  await app.waitFor("the save", () => document.querySelector(".status-banner")?.textContent.startsWith("Saved") || null);
  assert.deepEqual(await banner(app), { kind: "notice", text: `Saved ${mine}.` });
  assert.equal(await readFile(template, "utf8"), original);
  assert.match(await readFile(mine, "utf8"), /Ada/);
  assert.deepEqual(await editor.asked(), ["save\t~/US_1040_template.txt"]);
  // The return's file is now the user's own: the next save asks nothing.
  assert.equal(await app.script((css) => document.querySelector(css).value, at.savePath), mine);
});
