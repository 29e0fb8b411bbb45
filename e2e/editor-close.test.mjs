// Closing the window with unsaved changes asks first: Cancel keeps the window and the text, Save writes the file and closes.
// Needs the host's set_unsaved_changes, close_window and the close request event.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { until } from "./lib/processes.mjs";
import { at, fieldControl, rawText as rawTextOf, runCommand, startEditor, typeInto } from "./editor-page.mjs";

// Files go to the editor's own home folder (app.home), which goes with it when it stops.
let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

const rawText = () => rawTextOf(app);
const question = () => app.waitFor("the question", () => document.querySelector("[role=alertdialog]")?.textContent);

test("Cancel keeps the window open with the text as it was", async () => {
  const path = join(app.home, "closing.txt");
  await app.type(at.savePath, path);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await app.click(at.tab.raw);
  const edited = await rawText();

  // The window and the question name the file.
  await until("the file's name in the marked title", async () => (await app.windowTitles()).includes("• closing.txt — Velltax"));
  await app.pressCloseButton();
  assert.equal(await question(), "Save your changes to closing.txt before going on?SaveDiscardCancel");
  await app.click('[role=alertdialog] [data-choice="cancel"]');
  await app.waitFor("the question to close", () => document.querySelector("[role=alertdialog]") === null);
  assert.equal(await rawText(), edited);
  assert.equal(existsSync(join(app.run, "status")), false);
  assert.notEqual(await readFile(path, "utf8"), edited);
});

test("Save writes the file, then the window closes", async () => {
  const edited = await rawText();
  await app.pressCloseButton();
  await question();
  await app.click('[role=alertdialog] [data-choice="save"]').catch(() => {});
  assert.equal(await app.exitStatus(), 0);
  assert.equal(await readFile(join(app.home, "closing.txt"), "utf8"), edited);
});
