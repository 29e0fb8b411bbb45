// A folder that does not exist is reported in the error banner, and the text already loaded stays.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, chooseForm, runCommand, banner, startEditor } from "./editor-page.mjs";

const NO_FOLDER = "There is no folder /no/such/ots: choose your OpenTaxSolver folder again. (OpenTaxSolver folder does not exist: /no/such/ots)";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

test("Blank template from a missing folder shows the folder text", async () => {
  await app.type(at.folder, "/no/such/ots ");
  assert.deepEqual(await runCommand(app, at.blankTemplate), { kind: "error", text: NO_FOLDER });
  const shown = await app.script(() => document.querySelector(".status-banner--error svg")?.getAttribute("aria-hidden"));
  assert.equal(shown, "true");
});

// The form and its text change together: a form whose template cannot be read is not taken.
test("choosing a form then keeps the old form with the old text", async () => {
  await chooseForm(app, "ca-540");
  assert.deepEqual(await banner(app), { kind: "error", text: NO_FOLDER });
  const page = await app.script((form, inputName) => ({
    form: document.querySelector(form).value,
    inputName: document.querySelector(inputName).value,
  }), at.form, at.inputName);
  assert.deepEqual(page, { form: "us-1040", inputName: "US_1040_2025.txt" });
});
