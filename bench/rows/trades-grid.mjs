// Rows 9c and 9d: the trades grid in the real web view, through the automation build and the
// end-to-end harness, on a US 1040 return naming a generated 10,000-row spreadsheet beside it.
// 9c: from the click on "Edit trades" to the first frame that shows the grid's first 300 rows:
//     the host reads the file, the page splits and checks every row, totals them and draws;
//     the grid's script is fetched on the first opening only, which is left out of the median
//     and given in the notes. Baseline: the same 300 rows as plain HTML put in the same place,
//     to the frame that shows them, so with none of the page's own script and no reading.
// 9d: a keystroke in a cell of that grid to the frame that shows it, against a frame with no
//     change at all; target: within one frame (16.7 ms) of it.
// 9e: "Import trades" in that grid, a 10,000-row broker export picked (the chooser answered by
//     the test seam), to the frame that shows the converted rows' preview; target ≤ 500 ms.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { installFrameTimers, loadFile, startUpLoad, waitFor } from "../lib/page.mjs";
import { median, ms, ratio } from "../lib/stats.mjs";

import { brokerExportOf, spreadsheetOf } from "./trades-model.mjs";

const OPENINGS = 9;
const KEYSTROKES = 31;
const FRAME_MS = 1000 / 60;

/** Opens the grid (closing it first when open); milliseconds from the click to the frame showing its rows. */
function openGrid() {
  const card = () =>
    [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label")?.textContent === "f8949 spreadsheet-A/D");
  // Resolves in the frame where `shown()` first holds, once that frame is drawn.
  const drawnWhen = (shown) =>
    new Promise((resolve) => {
      const frame = () => {
        if (!shown()) return requestAnimationFrame(frame);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      };
      requestAnimationFrame(frame);
    });
  const rows = () => document.querySelectorAll(".trades-grid__table tbody tr").length;
  const failure = () => document.querySelector(".trades-grid__failure, .trades-link__reason, .trades-grid[role=alert]")?.textContent ?? "";
  return (async () => {
    const open = document.querySelector(".trades-grid");
    if (open) {
      [...open.querySelectorAll("button")].find((b) => b.textContent === "Close").click();
      await drawnWhen(() => !document.querySelector(".trades-grid"));
    }
    card().scrollIntoView({ block: "center" });
    await drawnWhen(() => true);
    // When the rows are in the page: the file read through the host, checked and its rows made.
    let placed = 0;
    const watch = new MutationObserver(() => {
      if (!placed && rows() >= 300) placed = performance.now();
    });
    watch.observe(document.body, { childList: true, subtree: true });
    const t0 = performance.now();
    [...card().querySelectorAll("button")].find((b) => b.textContent === "Edit trades").click();
    const t1 = await drawnWhen(() => rows() >= 300 || failure() !== "");
    watch.disconnect();
    const more = document.querySelector(".trades-grid > .button")?.textContent ?? "";
    return { time: t1 - t0, placed: placed - t0, rows: rows(), failure: failure(), more };
  })();
}

/** The baseline of 9c: 300 rows of the grid's shape as plain HTML, drawn `rounds` times. */
function plainRows(rounds) {
  const row = (r) =>
    `<tr><th>${r + 1}</th>${Array.from({ length: 7 }, (_, c) => `<td class="trades-grid__cell"><input type="text" value="${r}-${c}"></td>`).join("")}<td>Long</td><td><button>↑</button><button>↓</button><button>✕</button></td></tr>`;
  const html = `<div class="trades-grid"><div class="trades-grid__scroll"><table class="trades-grid__table trades-grid__table--fixed"><thead><tr><th>#</th><th>Description</th><th>Date acquired</th><th>Date sold</th><th>Proceeds</th><th>Cost</th><th>Code</th><th>Adjustment</th><th>Term</th><th></th></tr></thead><tbody>${Array.from({ length: 300 }, (_, r) => row(r)).join("")}</tbody></table></div></div>`;
  const drawn = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      }),
    );
  return (async () => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const holder = document.createElement("div");
      await drawn();
      const t0 = performance.now();
      holder.innerHTML = html;
      document.body.append(holder);
      times.push((await drawn()) - t0);
      holder.remove();
    }
    return times;
  })();
}

/** Types `rounds` keystrokes into a cell of the open grid, each followed by an idle frame; ms per frame. */
function typeInGrid(rounds) {
  const input = () => document.querySelector('.trades-grid input[aria-label="Proceeds, row 150"]');
  const keystroke = (value) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        let script = 0;
        let layout = 0;
        const control = input();
        control.value = value;
        control.dispatchEvent(new InputEvent("input", { bubbles: true, data: value.slice(-1) }));
        // The page draws again in a microtask queued during the event: once it is done, the
        // layout the frame would do is done at once, to tell the two apart.
        queueMicrotask(() => {
          const t1 = performance.now();
          void document.documentElement.offsetHeight;
          script = t1 - t0;
          layout = performance.now() - t1;
        });
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve({ total: performance.now() - t0, script, layout });
        channel.port2.postMessage(0);
      }),
    );
  return (async () => {
    const typed = [];
    const idle = [];
    let value = input().value;
    for (let i = 0; i < rounds; i++) {
      value = value.length > 12 ? value.slice(0, 7) : value + String(i % 10);
      typed.push(await keystroke(value));
      idle.push(await window.velltaxBenchIdleFrame());
    }
    return { typed, idle, shown: input().value, value };
  })();
}

/** Opens the import from the grid and picks the broker file; ms from the pick to the frame showing the preview. */
function importToPreview() {
  const drawnWhen = (shown) =>
    new Promise((resolve) => {
      const frame = () => {
        if (!shown()) return requestAnimationFrame(frame);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      };
      requestAnimationFrame(frame);
    });
  const button = (root, label) => [...(document.querySelector(root)?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label);
  const summary = () => document.querySelector(".trades-import__summary")?.textContent ?? "";
  return (async () => {
    if (document.querySelector(".trades-import")) {
      button(".trades-import", "Close").click();
      await drawnWhen(() => !document.querySelector(".trades-import"));
    }
    button(".trades-grid__header", "Import trades").click();
    await drawnWhen(() => button(".trades-import", "Choose broker file…"));
    const t0 = performance.now();
    button(".trades-import", "Choose broker file…").click();
    const t1 = await drawnWhen(() => summary() !== "" || document.querySelector(".trades-import [role=alert]"));
    return { time: t1 - t0, summary: summary(), rows: document.querySelectorAll(".trades-import tbody tr").length };
  })();
}

function returnNaming(projectRoot, name) {
  const template = readFileSync(join(projectRoot, "vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt"), "utf8");
  const named = template.replace(/^(f8949_spreadsheet-A\/D:)[ \t]*/m, `$1  ${name}  `);
  if (named === template) throw new Error("the US 1040 template has no f8949_spreadsheet-A/D line");
  return named;
}

export async function tradesGridRows({ projectRoot, workDir, env }) {
  const { startApp } = await import(join(projectRoot, "e2e/lib/app.mjs"));
  const returnPath = join(workDir, "trades-grid-return.txt");
  writeFileSync(join(workDir, "trades-10000.csv"), spreadsheetOf(10000));
  writeFileSync(returnPath, returnNaming(projectRoot, "trades-10000.csv"));
  // The import's chooser answers with the broker file, in place of a person.
  const seam = join(workDir, "trades-chooser-answer");
  writeFileSync(seam, `${join(workDir, "broker-10000.csv")}\n`);
  writeFileSync(join(workDir, "broker-10000.csv"), brokerExportOf(10000));
  const app = await startApp({ env: { ...env, VELLTAX_TEST_CHOOSER: seam } });
  const rows = [];
  const notes = [];
  try {
    await startUpLoad(app);
    await loadFile(app, returnPath);
    await waitFor(
      app,
      "the spreadsheet line",
      () => [...document.querySelectorAll(".tax-field__label")].some((l) => l.textContent === "f8949 spreadsheet-A/D"),
      [],
      60000,
    );
    const times = [];
    const parts = [];
    for (let i = 0; i <= OPENINGS; i++) {
      const opened = await app.asyncScript(openGrid);
      if (opened.rejected) throw new Error(`opening the grid failed: ${opened.rejected}`);
      const { time, rows: drawnRows, failure, more } = opened.value;
      if (drawnRows !== 300 || !more.includes("9700 not shown")) throw new Error(`the grid drew ${drawnRows} rows (${failure || more})`);
      times.push(time);
      parts.push(opened.value);
    }
    const plain = await app.asyncScript(plainRows, OPENINGS);
    if (plain.rejected) throw new Error(`drawing plain rows failed: ${plain.rejected}`);
    const v1 = median(times.slice(1));
    const b1 = median(plain.value);
    rows.push({
      id: "9c",
      figure: "trades grid opened on a 10,000-row file, to the first frame of its rows",
      value: ms(v1),
      baseline: `${ms(b1)} (the same 300 rows as plain HTML)`,
      ratio: ratio(v1, b1),
      target: "≤ 300 ms",
      met: v1 <= 300,
    });
    const partOf = (key) => ms(median(parts.slice(1).map((p) => p[key])));
    notes.push(
      `Trades grid opening, medians: the 300 rows in the page (the file read through the host, checked, its rows made) ${partOf("placed")} after the click, drawn ${ms(v1)}.`,
    );
    notes.push(
      `Trades grid: median of ${OPENINGS} openings after the first, which also fetches the grid's script (${ms(times[0])}); each reads the file through the host, checks all 10,000 rows and draws 300, "Show more rows" below.`,
    );

    await app.script(installFrameTimers);
    const typed = await app.asyncScript(typeInGrid, KEYSTROKES);
    if (typed.rejected) throw new Error(`typing in the grid failed: ${typed.rejected}`);
    const { typed: keystrokes, idle, shown, value } = typed.value;
    if (shown !== value) throw new Error(`the cell shows ${shown}, not the typed ${value}`);
    const part = (key) => ms(median(keystrokes.map((k) => k[key])));
    notes.push(
      `Trades grid keystroke, medians of the parts: the page's script ${part("script")}, style and layout ${part("layout")}, paint and the rest ${ms(median(keystrokes.map((k) => k.total - k.script - k.layout)))}.`,
    );
    const v2 = median(keystrokes.map((k) => k.total));
    const b2 = median(idle);
    rows.push({
      id: "9d",
      figure: "keystroke in a cell of the 10,000-row trades grid, to the next frame",
      value: ms(v2),
      baseline: `${ms(b2)} (a frame with no change)`,
      ratio: ratio(v2, b2),
      target: "within one frame (16.7 ms) of the idle frame",
      met: v2 <= b2 + FRAME_MS,
    });

    const previews = [];
    for (let i = 0; i <= OPENINGS; i++) {
      const imported = await app.asyncScript(importToPreview);
      if (imported.rejected) throw new Error(`importing failed: ${imported.rejected}`);
      const { time, summary, rows: shownRows } = imported.value;
      if (summary !== "10000 trades converted, none with problems." || shownRows < 200)
        throw new Error(`the import preview shows ${shownRows} rows (${summary})`);
      previews.push(time);
    }
    const v3 = median(previews.slice(1));
    rows.push({
      id: "9e",
      figure: "broker export picked to the frame showing the import preview, 10,000 rows",
      value: ms(v3),
      baseline: `${ms(b1)} (300 plain grid rows, row 9c)`,
      ratio: ratio(v3, b1),
      target: "≤ 500 ms",
      met: v3 <= 500,
    });
  } finally {
    await app.stop();
  }
  return { rows, notes };
}
