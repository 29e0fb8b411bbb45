// "Compute tax" runs the selected form's solver on the working text and shows the results view.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, runCommand, screenshotAfterPaint, startEditor } from "./editor-page.mjs";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

const results = () =>
  app.script(() => ({
    tab: document.querySelector(".tab-list .is-active").textContent,
    tiles: [...document.querySelectorAll(".result-meta div")].map((d) => [d.querySelector("span").textContent, d.querySelector("strong").textContent]),
    output: document.querySelector(".output-panel")?.textContent ?? null,
  }));

test("Compute tax opens the results with status, output file and its text", async () => {
  assert.equal(await app.script(() => document.querySelector(".empty-state p")?.textContent ?? null), null);
  const outcome = await runCommand(app, at.computeTax);
  const shown = await results();
  assert.equal(shown.tab, "Results");
  // The run's time comes with its status and output file.
  assert.equal(shown.tiles.length, 3);
  const [[statusCaption, status], [fileCaption, file], [timeCaption]] = shown.tiles;
  assert.deepEqual([statusCaption, fileCaption, timeCaption], ["Status", "Output file", "Computed"]);
  if (status === "Completed") assert.deepEqual(outcome, { kind: "notice", text: "Solver completed." });
  else assert.deepEqual(outcome, { kind: "error", text: `Solver exited with status ${status.slice("Exit ".length)}.` });
  assert.match(file, /\.runtime\/velltax\/US_1040_2025_out\.txt$/);
  assert.ok(shown.output.length > 0);
  await screenshotAfterPaint(app, "editor-results-view");
});

test("a failed run shows the error above the previous result", async () => {
  const before = await results();
  await app.type(at.inputName, "sub/dir.txt");
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "error", text: "Use a file name only, without folder separators." });
  assert.deepEqual(await results(), before);
});
