// Saving the working text to a path and loading it back; loading sets the save path to the load path.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, fieldControl, rawText, runCommand, startEditor, typeAtRawEnd, typeInto } from "./editor-page.mjs";

// Files go to the editor's own home folder (app.home), which goes with it when it stops.
let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

const value = (css) => app.script((selector) => document.querySelector(selector).value, css);

test("Save file writes the working text to the save path", async () => {
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  const path = join(app.home, "return 2025.txt");
  await app.type(at.savePath, path);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  await app.click(at.tab.raw);
  const text = await rawText(app);
  assert.ok(text.split("\n").includes("Your_First_Name:\tAda"));
  assert.equal(await readFile(path, "utf8"), text);
});

test("Load file replaces the text, opens the fields and points the save path at the file", async () => {
  const path = join(app.home, "other.txt");
  await writeFile(path, "{ --- Mine --- }\nL1  12 ;  { Wages }\nL2  ;\n");
  await app.type(at.loadPath, path);
  assert.deepEqual(await runCommand(app, at.loadFile), {
    kind: "notice",
    text: `Loaded ${path}. It has no Title: line, so the form stays US 1040.`,
  });
  const page = await app.script((savePath, inputName, form) => ({
    tab: document.querySelector(".tab-list .is-active").textContent,
    count: document.querySelector(".field-count").textContent,
    savePath: document.querySelector(savePath).value,
    inputName: document.querySelector(inputName).value,
    form: document.querySelector(form).value,
  }), at.savePath, at.inputName, at.form);
  assert.deepEqual(page, { tab: "Fields", count: "2 fields", savePath: path, inputName: "US_1040_2025.txt", form: "us-1040" });

  // Saving now writes back to the loaded file.
  await typeInto(app, await fieldControl(app, "L2"), "7");
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  assert.equal(await readFile(path, "utf8"), "{ --- Mine --- }\nL1  12 ;  { Wages }\nL2  7;\n");
});

test("a file that cannot be read is told in plain words, the host's text after them, and the working text stays", async () => {
  const path = join(app.home, "missing.txt");
  await app.type(at.loadPath, path);
  assert.deepEqual(await runCommand(app, at.loadFile), {
    kind: "error",
    text: `Velltax could not open ${path}: it is not there. (No such file or directory (os error 2))`,
  });
  assert.equal(await app.script(() => document.querySelector(".field-count").textContent), "2 fields");
});

test("typing in the raw view keeps every line end of a loaded file, and Enter adds the file's own", async () => {
  const cases = [
    ["CR LF throughout", "L1  12 ;\r\nL2  ;\r\n", "L1  12 ;\r\nL2  ;\r\nQ9 1\r\nQ8 2"],
    ["mixed, with a lone CR", "L1  12 ;\r\nL2  ;\rL3 ;\n", "L1  12 ;\r\nL2  ;\rL3 ;\nQ9 1\nQ8 2"],
  ];
  for (const [name, content, saved] of cases) {
    const path = join(app.home, `${name}.txt`);
    await writeFile(path, content);
    await app.type(at.loadPath, path);
    assert.equal((await runCommand(app, at.loadFile)).kind, "notice", name);
    await app.click(at.tab.raw);
    assert.equal(await rawText(app), content, name);
    await typeAtRawEnd(app, "Q9 1\uE007Q8 2");
    assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` }, name);
    assert.equal(await readFile(path, "utf8"), saved, name);
  }
});
