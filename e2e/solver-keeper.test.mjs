// The window under programs that fight the run's keeper or count on its patience: a solver that
// stops the keeper that watches it is ended by Stop, and the next run works; a PDF of 300,000
// pages is refused by the drawing program while the window keeps answering.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { until } from "./lib/processes.mjs";
import { at, banner, processesInScratch, startEditor, usCopyWithSolver } from "./editor-page.mjs";

let app;
let ots;
let marker;
before(async () => {
  app = await startEditor();
  // An OpenTaxSolver folder whose US 1040 solver, while the marker file exists, stops the process
  // that started it (its keeper) and sleeps for an hour; otherwise (and for the live figure, which
  // computes on its own) it writes one line of output.
  ots = join(app.home, "OpenTaxSolver2025_stops_keeper");
  marker = join(app.home, "stop-the-keeper");
  await usCopyWithSolver(
    ots,
    `#!/bin/sh\nif [ -e '${marker}' ] && [ "$1" != velltax_live_figure.txt ]; then kill -STOP $PPID; exec sleep 3600; fi\n` +
      `echo 'L1 = 100' > "\${1%.txt}_out.txt"\n`,
  );
});
after(() => app?.stop());

// This build's keeper processes that are stopped by a signal (state "T").
const keeperProgram = fileURLToPath(new URL("../build/velltax-run-keeper", import.meta.url));
function stoppedKeepers() {
  return readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readlinkSync(`/proc/${pid}/exe`) === keeperProgram && /\) T /.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return false;
    }
  });
}

test("a solver that stops its keeper is ended by Stop, and the next run works", async () => {
  await writeFile(marker, "");
  await app.type(at.folder, ots);
  await app.click(at.blankTemplate);
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded US 1040 template." });

  await app.click(at.computeTax);
  await app.waitFor("the Stop button", (css) => document.querySelector(css).textContent === "Stop", at.computeTax);
  await until("the solver to run", () => processesInScratch(app.home).length > 0);
  await until("the keeper to be stopped", () => stoppedKeepers().length > 0);

  await app.click(at.computeTax);
  assert.deepEqual(await banner(app), { kind: "error", text: "Solver was stopped." });
  assert.equal(await app.text(at.computeTax), "Compute tax");
  await until("the solver to be gone", () => processesInScratch(app.home).length === 0);
  await until("the stopped keeper to be gone", () => stoppedKeepers().length === 0);

  // The scratch folder's lock went with the run: the next run starts and gives its output.
  await rm(marker);
  const reply = await app.invoke("run_solver", {
    otsRoot: ots,
    solverName: "taxsolve_US_1040_2025",
    inputFileName: "again.txt",
    content: "L1 100 ;\n",
  });
  assert.equal(reply.value?.status_code, 0, JSON.stringify(reply));
  assert.equal(reply.value.output_text, "L1 = 100\n");
});

// A PDF of `pages` empty pages under one page tree node, written by hand: small on disk, but a
// page tree that takes seconds and hundreds of MiB to walk.
function pdfOfPages(pages) {
  const parts = ["%PDF-1.4\n"];
  let length = parts[0].length;
  const offsets = [];
  const object = (body) => {
    offsets.push(length);
    const text = `${offsets.length} 0 obj\n${body}\nendobj\n`;
    parts.push(text);
    length += text.length;
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  const kids = [];
  for (let i = 0; i < pages; ++i) kids.push(`${i + 3} 0 R`);
  object(`<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`);
  for (let i = 0; i < pages; ++i) object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const xref = length;
  parts.push(`xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n`);
  for (const offset of offsets) parts.push(`${String(offset).padStart(10, "0")} 00000 n \n`);
  parts.push(`trailer\n<< /Size ${offsets.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return parts.join("");
}

test("a PDF of 300,000 pages is refused with the cap in words, and the window answers meanwhile", async () => {
  const big = join(app.home, "many pages.pdf");
  await writeFile(big, pdfOfPages(300000));
  const counting = app.invoke("pdf_page_count", { path: big });
  // A command of the window's own thread is answered while the count goes on.
  assert.deepEqual(await app.invoke("run_status", {}), { value: { waiting: false } });
  assert.deepEqual(await counting, {
    rejected: `${big} has more than 10,000 pages; Velltax shows at most 10,000.`,
    type: "string",
  });

  const small = join(app.home, "two pages.pdf");
  await writeFile(small, pdfOfPages(2));
  const counted = await app.invoke("pdf_page_count", { path: small });
  assert.deepEqual(counted.value?.pages, [
    { width: 612, height: 792 },
    { width: 612, height: 792 },
  ]);
});
