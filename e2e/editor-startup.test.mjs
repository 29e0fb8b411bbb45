// Start-up shows the wizard and loads the remembered form; choosing another form loads its template.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, banner, chooseForm, rawText, screenshotAfterPaint, startEditor } from "./editor-page.mjs";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

const header = () =>
  app.script(() => [document.querySelector(".eyebrow").textContent, document.querySelector(".workspace-header h2").textContent]);

test("the first display is the wizard, with the US 1040 template loaded behind it", async () => {
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded US 1040 template." });
  assert.deepEqual(await header(), ["IRS-guided checklist", "Velltax tax filing wizard"]);
  const page = await app.script((folder, form, inputName) => ({
    views: [".wizard-view", ".fields-view", ".raw-view", ".results-grid"].map((css) => document.querySelector(css) !== null),
    activeTab: document.querySelector(".tab-list .is-active").textContent,
    captions: [...document.querySelectorAll(".sidebar > label > span")].map((s) => s.textContent),
    folder: document.querySelector(folder).value,
    form: document.querySelector(form).value,
    inputName: document.querySelector(inputName).value,
    groups: [...document.querySelectorAll(`${form} optgroup`)].map((g) => [g.label, g.children.length]),
  }), at.folder, at.form, at.inputName);
  assert.deepEqual(page, {
    views: [true, false, false, false],
    activeTab: "Wizard",
    captions: ["OpenTaxSolver folder", "Form", "Load path", "Save path", "File name for the solver"],
    folder: "Bundled stand-in",
    form: "us-1040",
    inputName: "US_1040_2025.txt",
    groups: [["Federal", 13], ["State", 12]],
  });
  await screenshotAfterPaint(app, "editor-wizard-view");
});

test("choosing another form loads its blank template and its solver input name", async () => {
  await app.click(at.tab.raw);
  await chooseForm(app, "us-1040-sched-c");
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded Schedule C template." });
  assert.deepEqual(await header(), ["Federal", "Schedule C"]);
  const page = [(await rawText(app)).split("\n")[0], await app.script((inputName) => document.querySelector(inputName).value, at.inputName)];
  assert.match(page[0], /^Title:/);
  assert.notEqual(page[0], "Title:  US Federal 1040 Tax Form - 2025 - Individual Income Tax Return");
  assert.equal(page[1], "US_1040Sched_C_2025.txt");
});
