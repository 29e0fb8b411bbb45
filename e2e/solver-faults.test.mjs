// The window under a solver that never ends and under paths that are no regular files: it keeps
// answering, saves land meanwhile, "Stop" ends the run, and a pipe is refused at once.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { until } from "./lib/processes.mjs";
import { at, banner, processesInScratch, screenshotAfterPaint, startEditor, usCopyWithSolver } from "./editor-page.mjs";

let app;
let ots;
before(async () => {
  app = await startEditor();
  // An OpenTaxSolver folder whose US 1040 solver sleeps for an hour.
  ots = join(app.home, "OpenTaxSolver2025_hangs");
  await usCopyWithSolver(ots, "#!/bin/sh\nexec sleep 3600\n");
});
after(() => app?.stop());

test("a solver that never ends leaves the window answering and saving, and Stop ends it", async () => {
  await app.type(at.folder, ots);
  await app.click(at.blankTemplate);
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded US 1040 template." });

  await app.click(at.computeTax);
  await app.waitFor("the Stop button", (css) => document.querySelector(css).textContent === "Stop", at.computeTax);
  await until("the solver to run", () => processesInScratch(app.home).length > 0);

  // The window still answers, and a save made meanwhile lands.
  assert.equal(await app.script(() => document.querySelector(".status-banner")), null);
  assert.equal(await app.script((css) => document.querySelector(css).disabled, at.computeTax), false);
  const saved = join(app.home, "saved-while-running.txt");
  assert.equal((await app.invoke("write_text_file", { path: saved, content: "L1 100 ;\n" })).value?.path, saved);
  assert.equal(await readFile(saved, "utf8"), "L1 100 ;\n");
  await screenshotAfterPaint(app, "solver-running-stop-button");

  await app.click(at.computeTax);
  assert.deepEqual(await banner(app), { kind: "error", text: "Solver was stopped." });
  assert.equal(await app.text(at.computeTax), "Compute tax");
  await until("the solver to be gone", () => processesInScratch(app.home).length === 0);
});

test("a pipe in place of a file is refused at once, for reading and for saving", async () => {
  const fifo = join(app.home, "pipe.txt");
  execFileSync("mkfifo", [fifo]);
  const refused = { rejected: `${fifo} is not a regular file.`, type: "string" };
  assert.deepEqual(await app.invoke("read_text_file", { path: fifo }), refused);
  assert.deepEqual(await app.invoke("write_text_file", { path: fifo, content: "x" }), refused);
  // Through the page's own load as well.
  await app.type(at.loadPath, fifo);
  await app.click(at.loadFile);
  assert.deepEqual(await banner(app), {
    kind: "error",
    text: `${fifo} is not an ordinary file (it may be a folder or a device), so Velltax cannot use it. (${fifo} is not a regular file.)`,
  });
});

test("closing the window during a run ends the solver and the program with status 0", async () => {
  await app.click(at.computeTax);
  await app.waitFor("the Stop button", (css) => document.querySelector(css).textContent === "Stop", at.computeTax);
  await until("the solver to run", () => processesInScratch(app.home).length > 0);
  assert.equal(await app.closeWindow(), 0);
  assert.deepEqual(processesInScratch(app.home), []);
});
