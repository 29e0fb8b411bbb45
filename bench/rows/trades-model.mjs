// Row 9: the trades model on 10,000-row files, in Node, on generated files.
// 9: reading a trades spreadsheet and checking every cell as the grid does before its first
//    frame (readSpreadsheet, checkTrade per row, totalTrades); target ≤ 300 ms to the grid's
//    first frame, of which this is the model's share (the grid draws its first rows only).
// 9b: a broker's export to the import preview (readBrokerFile, matchColumns, convertTrades);
//    target ≤ 500 ms.
// Baseline for both: splitting the same text into lines and each line at its delimiter.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { median, ms, ratio } from "../lib/stats.mjs";

async function loadModel({ projectRoot, workDir }) {
  const src = join(projectRoot, "page/src/model/trades");
  const out = join(workDir, "trades-modules");
  const rolldown = join(projectRoot, "page/node_modules/.bin/rolldown");
  if (!existsSync(rolldown)) throw new Error("page/node_modules is missing: run make page first");
  mkdirSync(out, { recursive: true });
  const entry = join(out, "entry.ts");
  writeFileSync(
    entry,
    ["spreadsheet.ts", "checks.ts", "brokerImport.ts"].map((f) => `export * from ${JSON.stringify(join(src, f))};`).join("\n") + "\n",
  );
  const bundle = join(out, "trades-modules.mjs");
  execFileSync(rolldown, [entry, "--format", "esm", "--platform", "node", "--file", bundle], { stdio: ["ignore", "ignore", "inherit"] });
  return import(pathToFileURL(bundle).href + `?t=${Date.now()}`);
}

const day = (i, year) => `${(i % 12) + 1}-${(i % 28) + 1}-${year}`;

export function spreadsheetOf(rows) {
  const lines = ["Description,Date_Acquired,Date_Sold,Proceeds,Cost,Code,Adjustment"];
  for (let i = 0; i < rows; i++) {
    lines.push(`${i + 1} sh STOCK${i % 97},${day(i, i % 3 === 0 ? 23 : 25)},${day(i + 1, 25)},${(1000 + i * 1.37).toFixed(2)},${(900 + i).toFixed(2)},${i % 50 === 0 ? "W" : ""},${i % 50 === 0 ? "12.50" : ""}`);
  }
  return lines.join("\n") + "\n";
}

export function brokerExportOf(rows) {
  const lines = ["Symbol,Description,Quantity,Date Acquired,Date Sold,Proceeds,Cost Basis,Wash Sale Loss Disallowed,Term"];
  for (let i = 0; i < rows; i++) {
    const m = (i % 12) + 1;
    const d = (i % 28) + 1;
    lines.push(
      `S${i % 97},"STOCK ${i % 97}, INC.",${i + 1},2024-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")},${m}/${d}/2025,"$${(1000 + i * 1.37).toLocaleString("en-US", { minimumFractionDigits: 2 })}",($${(900 + i).toFixed(2)}),,Long-term`,
    );
  }
  return lines.join("\n") + "\n";
}

function timeMedian(fn, rounds) {
  fn();
  const samples = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    fn();
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

const baseline = (text) => () => text.split("\n").reduce((n, line) => n + line.split(",").length, 0);

export async function tradesModelRows(context) {
  const model = await loadModel(context);
  const rows = [];
  const sheetText = spreadsheetOf(10000);
  const readAndCheck = () => {
    const reading = model.readSpreadsheet(sheetText, "trades.csv");
    return model.totalTrades(reading.sheet.rows.map((row) => model.checkTrade(row.cells)));
  };
  const v1 = timeMedian(readAndCheck, 15);
  const b1 = timeMedian(baseline(sheetText), 15);
  rows.push({
    id: "9",
    figure: "trades spreadsheet read and checked, 10,000 rows",
    value: ms(v1),
    baseline: `${ms(b1)} (split into lines and cells)`,
    ratio: ratio(v1, b1),
    target: "≤ 300 ms to the grid's first frame",
    met: v1 <= 300,
  });
  const exportText = brokerExportOf(10000);
  const importToPreview = () => {
    const reading = model.readBrokerFile(exportText);
    return model.convertTrades(reading.table, model.matchColumns(reading.table.header));
  };
  const v2 = timeMedian(importToPreview, 9);
  const b2 = timeMedian(baseline(exportText), 9);
  rows.push({
    id: "9b",
    figure: "broker export to the import preview, 10,000 rows",
    value: ms(v2),
    baseline: `${ms(b2)} (split into lines and cells)`,
    ratio: ratio(v2, b2),
    target: "≤ 500 ms",
    met: v2 <= 500,
  });
  return {
    rows,
    notes: [`Trades model: Node ${process.version}, the page's trades modules bundled by rolldown; drawing the grid is not in row 9.`],
  };
}
