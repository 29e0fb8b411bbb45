// Every view, in the real window, checked by axe-core against the WCAG 2.1 A and AA rules.
// axe-core comes from the page's development packages and is put into the page through WebDriver.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { projectRoot } from "./lib/app.mjs";
import { at, runCommand, startEditor } from "./editor-page.mjs";

const TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];

let app;
before(async () => {
  app = await startEditor();
  // With a result, the results view shows its tiles, output and console.
  await runCommand(app, at.computeTax);
  await app.script(await readFile(join(projectRoot, "page/node_modules/axe-core/axe.min.js"), "utf8"));
});
after(() => app?.stop());

/** The violations axe-core finds in the page as it is: rule id, impact and the elements concerned. */
async function violations() {
  const outcome = await app.asyncScript(
    (tags) =>
      window.axe
        .run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] })
        .then((results) => results.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(" ")) }))),
    TAGS,
  );
  if (outcome.rejected) throw new Error(`axe-core failed: ${outcome.rejected}`);
  return outcome.value;
}

for (const view of ["wizard", "fields", "raw", "results", "return"]) {
  test(`the ${view} view has no WCAG 2.1 A or AA violations`, async () => {
    await app.click(at.tab[view]);
    // The raw view is checked with its editor in place, not the read-only text shown until it arrives.
    if (view === "raw") await app.waitFor("the raw view's editor", (css) => document.querySelector(css) !== null, at.raw);
    // The Return view is loaded the first time its tab is shown.
    if (view === "return") await app.waitFor("the Return view", () => document.querySelector(".return-view") !== null);
    assert.deepEqual(await violations(), []);
  });
}

test("a step with tick boxes and an error banner have none either", async () => {
  await app.click(at.tab.wizard);
  await app.click(".wizard-steps button:nth-child(4)");
  await app.click(".choice-row input");
  await app.type(at.folder, "/no/such/folder");
  assert.equal((await runCommand(app, at.blankTemplate)).kind, "error");
  assert.deepEqual(await violations(), []);
});
