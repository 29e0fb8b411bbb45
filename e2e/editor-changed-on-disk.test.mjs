// A return changed on disk by another program since it was loaded or saved: the banner says so
// while it is open, and Save asks first (Reload, Overwrite, Cancel) instead of writing over it.
import assert from "node:assert/strict";
import { readFile, rename, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, banner, fieldControl, runCommand, startEditor, typeInto } from "./editor-page.mjs";

let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

const CHANGED = "return.txt was changed by another program since you opened it.";
const question = () => app.waitFor("the question", () => document.querySelector("[role=alertdialog]")?.textContent);
const answer = async (choice) => {
  await app.click(`[role=alertdialog] [data-choice="${choice}"]`);
  await app.waitFor("the question to close", () => document.querySelector("[role=alertdialog]") === null);
};

test("the host watches the open file and tells the page of a change by itself", async () => {
  const path = join(app.home, "watched.txt");
  await writeFile(path, "{ --- Mine --- }\nL1  1 ;\n");
  await app.type(at.loadPath, path);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
  await app.script(() => {
    window.toldOfChange = false;
    window.addEventListener("velltax-file-changed", () => (window.toldOfChange = true));
  });
  // Another program replaces the file, as editors save; the window keeps the focus throughout.
  await writeFile(join(app.home, "watched.new"), "{ --- Mine --- }\nL1  2 ;\n");
  await rename(join(app.home, "watched.new"), path);
  await app.waitFor("the host to tell of the change", () => window.toldOfChange);
  await app.waitFor(
    "the banner to tell of the change",
    (text) => document.querySelector(".status-banner--error")?.textContent === text,
    "watched.txt was changed by another program since you opened it.",
  );
});

test("a change on disk is told at once, and Save asks before writing over it", async () => {
  const path = join(app.home, "return.txt");
  await writeFile(path, "{ --- Mine --- }\nL1  12 ;\nL2  ;\n");
  await app.type(at.loadPath, path);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
  await typeInto(app, await fieldControl(app, "L2"), "7");

  const theirs = "{ --- Mine --- }\nL1  99 ;\nL2  5 ;\n{ another program was here }\n";
  await writeFile(path, theirs);
  // Looked at on focus and every few seconds: the banner tells without any click.
  await app.waitFor("the banner to tell of the change", (text) => document.querySelector(".status-banner--error")?.textContent === text, CHANGED);

  await app.click(at.saveFile);
  assert.equal(await question(), `${CHANGED}ReloadOverwriteCancel`);
  await answer("cancel");
  assert.equal(await readFile(path, "utf8"), theirs);

  await app.click(at.saveFile);
  await question();
  await answer("overwrite");
  assert.deepEqual(await banner(app), { kind: "notice", text: `Saved ${path}.` });
  assert.equal(await readFile(path, "utf8"), "{ --- Mine --- }\nL1  12 ;\nL2  7;\n");

  // Saved: this version is the page's own, and saving again asks nothing.
  await typeInto(app, await fieldControl(app, "L1"), "3");
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });

  await writeFile(path, theirs);
  await app.click(at.saveFile);
  await question();
  await answer("reload");
  assert.deepEqual(await banner(app), { kind: "notice", text: `Reloaded ${path}.` });
  assert.equal(await app.script(() => document.querySelector(".field-count").textContent), "2 fields");
  const l1 = await app.script((label) => {
    const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === label);
    return card.querySelector("input").value;
  }, "L1");
  assert.equal(l1, "99");
  assert.equal(await readFile(path, "utf8"), theirs);
});

test("Compute tax, which saves first, asks the same question", async () => {
  const path = join(app.home, "return.txt");
  await writeFile(path, "{ --- Mine --- }\nL1  1 ;\nL2  ;\n");
  await app.click(at.computeTax);
  // This return has no title: the question about its form comes first.
  assert.match(await question(), /^This return was written for another form/);
  // The next question may follow before the first is seen gone: wait for its text instead.
  await app.click(`[role=alertdialog] [data-choice="compute"]`);
  const next = `${CHANGED}ReloadOverwriteCancel`;
  await app.waitFor("the question of the change", (text) => document.querySelector("[role=alertdialog]")?.textContent === text, next);
  assert.equal(await question(), next);
  await answer("cancel");
  assert.equal(await readFile(path, "utf8"), "{ --- Mine --- }\nL1  1 ;\nL2  ;\n");
});
