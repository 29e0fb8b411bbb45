// Wizard answers and preferences are kept on the device and come back after a restart.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { at, banner, chooseForm, startEditor } from "./editor-page.mjs";

let home;
let app;
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

const question = (label) => `.wizard-question:nth-child(${label})`;

test("answers, folder, form, load path and save path survive closing and reopening the window", async () => {
  home = await makeHome();
  app = await startEditor({ home });
  // The questionnaire comes in a script of its own, a moment after the window.
  await app.waitFor("the questionnaire", () => document.querySelector(".wizard-question") !== null);
  // Step 1: a drop-down, then two ticks in the order "Retired", "Employment changed".
  await app.click(`${question(1)} select`);
  await app.click(`${question(1)} option[value="2025"]`);
  await app.click(`${question(3)} .choice-row:nth-child(5) input`);
  await app.click(`${question(3)} .choice-row:nth-child(1) input`);
  // Step 7: the "Done" tick and a long text.
  await app.click(".wizard-steps button:nth-child(7)");
  await app.click(`${question(1)} input[type=checkbox]`);
  await app.type(`${question(2)} textarea`, "Refund 120");
  await chooseForm(app, "ny-it201");
  await banner(app);
  // Stored as typed; the host trims it when it looks for the folder.
  await app.type(at.folder, " __bundled__ ");
  await app.type(at.loadPath, "in.txt");
  await app.type(at.savePath, " out.txt");
  await app.type(at.inputName, "not-kept.txt");
  assert.equal(await app.script(() => document.querySelector(".wizard-progress h3").textContent), "14% complete");
  assert.equal(await app.closeWindow(), 0);
  await app.stop();

  app = await startEditor({ home });
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded New York IT-201 template." });
  const page = await app.script((o, f, l, s, i) => ({
    stored: [localStorage.getItem("velltax.preferences.v1"), localStorage.getItem("velltax.taxWizardAnswers.v1")],
    fields: [o, f, l, s, i].map((css) => document.querySelector(css).value),
    percent: document.querySelector(".wizard-progress h3").textContent,
    counts: [...document.querySelectorAll(".wizard-steps small")].map((s) => s.textContent),
    activeStep: document.querySelector(".wizard-steps .is-active strong").textContent,
  }), at.folder, at.form, at.loadPath, at.savePath, at.inputName);
  assert.deepEqual(page, {
    stored: [
      // The save path typed outlives the blank template the start shows.
      '{"otsRoot":" __bundled__ ","selectedFormId":"ny-it201","savePath":" out.txt","loadPath":"in.txt"}',
      '{"taxYear":"2025","lifeEvents":["Retired","Employment changed"],"reviewedForAccuracy":true,"recordedNumbers":"Refund 120"}',
    ],
    // The shipped copy is named in words on screen; the stored text stays as typed.
    fields: ["Bundled stand-in", "ny-it201", "in.txt", " out.txt", "NY_IT201_2025.txt"],
    percent: "14% complete",
    counts: ["2/4", "0/4", "0/5", "0/6", "0/3", "0/4", "2/3"],
    activeStep: "Check your filing situation",
  });
  await app.find(`${question(3)} .choice-row:nth-child(5) input:checked`);
});
