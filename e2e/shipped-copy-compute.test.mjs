// With the folder left at "__bundled__", the US 1040 computes with the shipped stand-in,
// which totals what was entered and says plainly that it computed no tax.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, fieldControl, runCommand, screenshotAfterPaint, startEditor, typeInto } from "./editor-page.mjs";

const standInLine =
  "This is the stand-in calculator shipped with Velltax: it totals the amounts entered on each line and does not compute any tax; " +
  "for a tax computation, set the OpenTaxSolver folder to a real OpenTaxSolver 2025 copy.";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

test("computing the shipped US 1040 gives the stand-in's totals of the entered amounts", async () => {
  assert.equal(await app.script((css) => document.querySelector(css).value, at.folder), "Bundled stand-in");
  assert.deepEqual(await runCommand(app, at.blankTemplate), { kind: "notice", text: "Loaded US 1040 template." });

  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L1a"), "52,000 1500.25");
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");

  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const output = await app.script(() => document.querySelector(".output-panel").textContent);
  const lines = output.split("\n");
  assert.equal(lines[0], standInLine);
  assert.equal(lines[1], "US Federal 1040 Tax Form - 2025 - Individual Income Tax Return");
  assert.ok(lines.includes("L1a = 53500.25"), output);
  assert.ok(lines.includes("Your_First_Name: Ada"), output);
  assert.ok(lines.includes("L2b = 0"), output);
  await screenshotAfterPaint(app, "shipped-copy-results");
});
