// `make bench`: every performance figure of Velltax beside its baseline, measured in the same
// run, with the ratio and the target, as one table on the console and in build/bench/results.md.
// Benchmarks, not tests: nothing here fails on a figure. A row whose subject cannot be measured
// (a piece missing from the build) is reported as such and the others still run.
//
//   node bench/run.mjs [row numbers...]      e.g. `node bench/run.mjs 2 6` for rows 2 and 6 only
import { mkdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { times } from "./lib/stats.mjs";
import { largeFileRows, solverRows } from "./rows/host-commands.mjs";
import { keystrokeRows, rawKeystrokeRows } from "./rows/keystroke.mjs";
import { pageSizeRows } from "./rows/page-size.mjs";
import { paintingRows } from "./rows/painting.mjs";
import { scrollRows } from "./rows/scroll.mjs";
import { searchRows } from "./rows/search.mjs";
import { startupRows } from "./rows/startup.mjs";
import { templateModelRows } from "./rows/template-model.mjs";
import { tradesGridRows } from "./rows/trades-grid.mjs";
import { tradesModelRows } from "./rows/trades-model.mjs";
import { wholeReturnRows } from "./rows/whole-return.mjs";

const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const buildDir = join(projectRoot, "build");
const context = {
  projectRoot,
  distDir: join(projectRoot, "dist"),
  benchBuildDir: join(buildDir, "bench-build"),
  workDir: join(buildDir, "bench", "work"),
};
mkdirSync(context.workDir, { recursive: true });

const sections = [
  { ids: ["1"], name: "page size", run: async () => ({ rows: pageSizeRows(context) }) },
  { ids: ["2"], name: "template model per keystroke", run: () => templateModelRows(context) },
  { ids: ["3"], name: "keystroke in the web view", run: () => keystrokeRows(context) },
  { ids: ["3b"], name: "keystroke in the raw view", run: () => rawKeystrokeRows(context) },
  { ids: ["3c"], name: "keystroke in the search box", run: () => searchRows(context) },
  { ids: ["4", "5"], name: "start-up and memory", run: () => startupRows(context) },
  { ids: ["6"], name: "solver run overhead", run: async () => solverRows(context) },
  { ids: ["7"], name: "large files", run: async () => largeFileRows(context) },
  { ids: ["8"], name: "scrolling the fields view", run: () => scrollRows(context) },
  { ids: ["8b"], name: "painting on the CPU beside painting through GL", run: () => paintingRows(context) },
  { ids: ["9", "9b"], name: "trades model", run: () => tradesModelRows(context) },
  { ids: ["9c", "9d", "9e"], name: "trades grid in the web view", run: () => tradesGridRows(context) },
  { ids: ["10", "11", "12"], name: "whole return: live figure and Compute all", run: () => wholeReturnRows(context) },
];

const wanted = process.argv.slice(2);
const rows = [];
const notes = [];
const began = Date.now();
for (const section of sections) {
  if (wanted.length > 0 && !section.ids.some((id) => wanted.includes(id))) continue;
  const t0 = Date.now();
  process.stderr.write(`bench: ${section.ids.join(", ")} ${section.name} ...`);
  try {
    const result = await section.run();
    rows.push(...result.rows);
    notes.push(...(result.notes ?? []));
    process.stderr.write(` ${((Date.now() - t0) / 1000).toFixed(0)} s\n`);
  } catch (error) {
    process.stderr.write(" not measured\n");
    const reason = String(error?.message ?? error).split("\n")[0];
    for (const id of section.ids) {
      rows.push({ id, figure: section.name, value: "not measured", baseline: "—", ratio: NaN, target: "—", met: null });
    }
    notes.push(`Rows ${section.ids.join(", ")} (${section.name}) not measured: ${reason}`);
  }
}

const cell = (text) => String(text).replaceAll("|", "\\|");
const verdict = (met) => (met === true ? "yes" : met === false ? "**no**" : "—");
const header = ["#", "Figure", "Velltax", "Baseline", "Ratio", "Target", "Met"];
const lines = [
  `| ${header.join(" | ")} |`,
  `|${header.map(() => "---").join("|")}|`,
  ...rows.map((r) =>
    `| ${[r.id, r.figure, r.value, r.baseline, Number.isFinite(r.ratio) ? times(r.ratio) : "—", r.target, verdict(r.met)]
      .map(cell)
      .join(" | ")} |`,
  ),
];
const missed = rows.filter((r) => r.met === false).map((r) => `${r.id} (${r.figure})`);
const summary = [
  `Machine: ${cpus().length} × ${cpus()[0]?.model ?? "cpu"}, load average ${loadavg().map((x) => x.toFixed(2)).join(" ")} at the end; ${((Date.now() - began) / 1000).toFixed(0)} s in all.`,
  missed.length > 0 ? `Targets not met: ${missed.join("; ")}.` : "Every target that was measured is met.",
];
const markdown = [
  "# Velltax benchmarks",
  "",
  `Run of ${new Date().toISOString()}. Figures are medians over repeated runs; each baseline was measured in the same run.`,
  "",
  ...lines,
  "",
  ...summary.map((s) => `- ${s}`),
  ...notes.map((n) => `- ${n}`),
  "",
].join("\n");

const resultsDir = join(buildDir, "bench");
mkdirSync(resultsDir, { recursive: true });
writeFileSync(join(resultsDir, "results.md"), markdown);
process.stdout.write(`\n${markdown}\nWritten to ${join(resultsDir, "results.md")}\n`);
