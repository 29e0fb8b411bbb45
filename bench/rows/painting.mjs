// Row 8b: painting on the CPU beside painting through the engine's GL (without a GPU, a software
// rasteriser), chosen for each start through WEBKIT_SKIA_ENABLE_CPU_RENDERING ("1" or "0"): what
// the program would gain by choosing the CPU where it finds no GPU render node (it does not: on
// this machine neither way was better). Each way in turn, several starts each, through the
// automation build and the end-to-end harness: the resident memory of the program and of its web
// processes 2 s after the start-up template showed, then the US 1040 fields view scrolled from
// top to bottom (the frame per wheel step, as in row 8), then the memory again. Medians per way.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { delay, treeMemory } from "../lib/processes.mjs";
import { mean, median, mib, ms, ratio } from "../lib/stats.mjs";
import { scrollFields, startupTemplateShown } from "./scroll.mjs";

const SETTLE_MS = 2000;
const VARIABLE = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
const WAYS = [
  ["cpu", "1"],
  ["gl", "0"],
];

async function oneStart(startApp, value) {
  const app = await startApp({ env: { [VARIABLE]: value } });
  try {
    await startupTemplateShown(app);
    await delay(SETTLE_MS);
    const pid = Number(readFileSync(join(app.run, "pid"), "utf8").trim());
    const shown = treeMemory(pid);
    // The page's clock, from its navigation; whole milliseconds in this engine.
    const firstPaint = await app.script(() => performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? -1);
    const { steps } = await scrollFields(app);
    await delay(SETTLE_MS);
    const scrolled = treeMemory(pid);
    return { shown, scrolled, firstPaint, step: median(steps), meanStep: mean(steps) };
  } finally {
    await app.stop();
  }
}

/** Resident memory by kind of process: the program itself and the web engine's page process. */
function byProcess(memory) {
  // Process names as the system keeps them, cut to 15 characters.
  const named = (prefix) => Object.entries(memory.rssByName).filter(([name]) => name.startsWith(prefix)).reduce((sum, [, kib]) => sum + kib, 0);
  const web = named("WebKitWebProces");
  return { total: memory.rss, web, program: memory.rss - web - named("WebKitNetworkP") };
}

export async function paintingRows({ projectRoot, rounds = 5 }) {
  const { startApp } = await import(`${projectRoot}/e2e/lib/app.mjs`);
  const runs = Object.fromEntries(WAYS.map(([way]) => [way, []]));
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 === 0 ? WAYS : [...WAYS].reverse();
    for (const [way, value] of order) runs[way].push(await oneStart(startApp, value));
  }
  const mid = (way, pick) => median(runs[way].map(pick));
  const memory = (way, when, part) => mid(way, (run) => byProcess(run[when])[part]);
  const row = (figure, cpu, gl, show) => ({
    id: "8b",
    figure,
    value: show(cpu),
    baseline: `${show(gl)} (painting through GL)`,
    ratio: ratio(cpu, gl),
    target: "no worse (≤ 1.0 ×)",
    met: cpu <= gl,
  });
  const detail = (way) =>
    ["shown", "scrolled"]
      .map((when) => `${when === "shown" ? "after the first frame" : "after scrolling"}: program ${mib(memory(way, when, "program"))}, web process ${mib(memory(way, when, "web"))}`)
      .join("; ");
  return {
    rows: [
      row("painting on the CPU: resident memory after the first frame, program + web processes",
        memory("cpu", "shown", "total"), memory("gl", "shown", "total"), mib),
      row("painting on the CPU: resident memory after scrolling the US 1040 fields view",
        memory("cpu", "scrolled", "total"), memory("gl", "scrolled", "total"), mib),
      row("painting on the CPU: scrolling the US 1040 fields view, frame per wheel step",
        mid("cpu", (run) => run.step), mid("gl", (run) => run.step), ms),
    ],
    notes: [
      `Painting, median of ${rounds} starts each way, taken in turn (${VARIABLE}=1 on the CPU, =0 through GL): ` +
        `on the CPU ${detail("cpu")}; through GL ${detail("gl")}. ` +
        `First contentful paint from the page's navigation: on the CPU ${ms(mid("cpu", (run) => run.firstPaint))}, through GL ${ms(mid("gl", (run) => run.firstPaint))}. ` +
        `Mean frame per wheel step: on the CPU ${ms(mid("cpu", (run) => run.meanStep))}, through GL ${ms(mid("gl", (run) => run.meanStep))}.`,
    ],
  };
}
