// Undo and redo of the working text, and the question before an arrow key on the form picker replaces it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, banner, elementFrom, fieldControl, rawText as rawTextOf, rawTextFromFields, screenshotAfterPaint, startEditor, typeAtRawEnd, typeInto } from "./editor-page.mjs";

const key = { ctrl: "\uE009", shift: "\uE008", release: "\uE000", escape: "\uE00C", down: "\uE015" };

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

const rawText = () => rawTextFromFields(app);

test("Ctrl+Z after a field edit restores the text byte for byte, and Ctrl+Shift+Z brings the edit back", async () => {
  const original = await rawText();
  const name = await fieldControl(app, "Your First Name");
  await typeInto(app, name, "Ada Lovelace");
  const edited = await rawText();
  assert.notEqual(edited, original);
  assert.equal(await app.script(() => document.querySelector(".edited-mark")?.textContent), "Edited");

  await typeInto(app, await fieldControl(app, "Your First Name"), `${key.ctrl}z${key.release}`);
  assert.equal(await rawText(), original);
  assert.equal(await app.script(() => document.querySelector(".edited-mark")), null);
  await typeInto(app, await fieldControl(app, "Your First Name"), `${key.ctrl}${key.shift}z${key.release}`);
  assert.equal(await rawText(), edited);
  // The header's button does the same.
  await app.click('.history-buttons button:nth-child(1)');
  assert.equal(await rawText(), original);
});

test("Ctrl+Z in the raw view takes back what was typed there as one step, and Ctrl+Y brings it back", async () => {
  const original = await rawText();
  await app.click(at.tab.raw);
  await typeAtRawEnd(app, "Q1 5");
  const editor = await app.find(at.raw);
  await app.session.sendKeys(editor, `${key.ctrl}z${key.release}`);
  assert.equal(await rawTextOf(app), original);
  await app.session.sendKeys(editor, `${key.ctrl}y${key.release}`);
  assert.equal(await rawTextOf(app), `${original}Q1 5`);
  await app.session.sendKeys(editor, `${key.ctrl}z${key.release}`);
  assert.equal(await rawText(), original);
});

test("an arrow key on the form picker asks first, and Escape keeps the form and the text", async () => {
  await typeInto(app, await fieldControl(app, "Your First Name"), "Grace");
  const edited = await rawText();
  await app.session.sendKeys(await app.find(at.form), key.down);
  const question = await app.waitFor("the question", () => document.querySelector("[role=alertdialog]")?.textContent);
  assert.equal(question, "Save your changes to the new US 1040 return before going on?SaveDiscardCancel");
  assert.equal(await app.script(() => document.activeElement.textContent), "Save");
  await screenshotAfterPaint(app, "editor-unsaved-question");
  await typeInto(app, await elementFrom(app, () => document.activeElement), key.escape);
  await app.waitFor("the question to close", () => document.querySelector("[role=alertdialog]") === null);
  assert.equal(await app.script((css) => document.querySelector(css).value, at.form), "us-1040");
  assert.equal(await rawText(), edited);

  // "Blank template" asks too; Discard loads it.
  await app.click(at.blankTemplate);
  await app.waitFor("the question", () => document.querySelector("[role=alertdialog]"));
  await app.click('[role=alertdialog] [data-choice="discard"]');
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded US 1040 template." });
  assert.notEqual(await rawText(), edited);
  assert.equal(await app.script(() => document.querySelector('.history-buttons button:nth-child(1)').disabled), true);
});
