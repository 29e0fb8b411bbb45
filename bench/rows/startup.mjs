// Rows 4 and 5: start-up and memory. The bench build of Velltax (the shell's own sources plus
// a first-frame report) and the bench's baseline window (an empty page from a custom scheme in
// a window of the same size) each print the monotonic time of their first frame: for Velltax the
// first frame that shows the start-up template loaded. Start-up is that time less the time just
// before the program was started. After a short settling time the resident memory of the
// program and of every process it started (the web engine's) is read; then its standard input
// is closed, which ends it.
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { join } from "node:path";

import { delay, processTree, startSessionBus, startXvfb, stopChild, treeMemory, waitGone } from "../lib/processes.mjs";
import { median, mib, ms, ratio, times } from "../lib/stats.mjs";
import { homeEnvironment } from "../../e2e/lib/app.mjs";

const SETTLE_MS = 1500;

/** One start: { startupMs, memory } or a thrown failure with the program's own words. */
async function startOnce(program, env, { measureMemory }) {
  const started = process.hrtime.bigint();
  const child = spawn(program, [], { env, stdio: ["pipe", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.setEncoding("utf8");
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr = (stderr + chunk).slice(-4000)));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const line = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve("timeout"), 90000);
    child.stdout.on("data", (chunk) => {
      stdout += chunk;
      const end = stdout.indexOf("\n");
      if (end >= 0) {
        clearTimeout(timer);
        resolve(stdout.slice(0, end));
      }
    });
    exited.then(() => resolve(stdout.split("\n")[0] || "exited"));
  });
  try {
    const match = /^first-frame (\d+) (.*)$/.exec(line);
    if (!match) throw new Error(`${program}: ${line}${stderr ? `\n${stderr}` : ""}`);
    const fields = Object.fromEntries([...match[2].matchAll(/([a-z-]+)=(-?\d+)/g)].map((m) => [m[1], m[2]]));
    const since = (ns) => Number(BigInt(ns) - started) / 1e6;
    const startupMs = since(match[1]);
    const committedMs = since(fields.committed);
    const loadedMs = since(fields.loaded);
    const commandMs = fields.command ? since(fields.command) : -1;
    const replyMs = fields.reply ? since(fields.reply) : -1;
    // The page's own clock starts at its navigation.
    const page = {
      domContentLoaded: Number(fields["dom-content-loaded"]),
      firstPaint: Number(fields["first-paint"]),
      frame: Number(fields.frame),
    };
    let memory = null;
    if (measureMemory) {
      await delay(SETTLE_MS);
      memory = treeMemory(child.pid);
    }
    return { startupMs, committedMs, loadedMs, commandMs, replyMs, page, memory };
  } finally {
    // The web processes notice the end of the program and follow it; wait for them too.
    const tree = processTree(child.pid);
    child.stdin.end();
    const ended = await Promise.race([exited.then(() => true), delay(10000).then(() => false)]);
    if (!ended) await stopChild(child);
    if (!(await waitGone(tree))) {
      for (const pid of tree) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // gone meanwhile
        }
      }
    }
  }
}

/** Medians of `rounds` starts of each program, in turn, with extra environment variables. */
async function startupOnly(programs, env, rounds) {
  const times = { velltax: [], baseline: [] };
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 === 0 ? ["velltax", "baseline"] : ["baseline", "velltax"];
    for (const which of order) times[which].push((await startOnce(programs[which], env, { measureMemory: false })).startupMs);
  }
  return { velltax: median(times.velltax), baseline: median(times.baseline) };
}

export async function startupRows({ benchBuildDir, workDir, rounds = 7 }) {
  const programs = {
    velltax: join(benchBuildDir, "velltax-bench-program"),
    baseline: join(benchBuildDir, "velltax-bench-baseline-window"),
  };
  const home = join(workDir, "startup-home");
  rmSync(home, { recursive: true, force: true });
  const xvfb = await startXvfb();
  const env = await homeEnvironment(home, xvfb.display);
  let bus = null;
  try {
    bus = await startSessionBus(env);
    env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    // The first start of each makes its data folders and fills the file cache; not counted.
    await startOnce(programs.baseline, env, { measureMemory: false });
    await startOnce(programs.velltax, env, { measureMemory: false });
    const runs = { velltax: [], baseline: [] };
    for (let r = 0; r < rounds; r++) {
      const order = r % 2 === 0 ? ["velltax", "baseline"] : ["baseline", "velltax"];
      for (const which of order) runs[which].push(await startOnce(programs[which], env, { measureMemory: true }));
    }
    const startup = (which) => median(runs[which].map((run) => run.startupMs));
    const rss = (which) => median(runs[which].map((run) => run.memory.rss));
    const pss = (which) => median(runs[which].map((run) => run.memory.pss));
    // Each process by its name (the program's own first), with its median resident memory.
    const processes = (which) =>
      Object.keys(runs[which][0].memory.rssByName)
        .map((name) => `${name} ${mib(median(runs[which].map((run) => run.memory.rssByName[name] ?? 0)))}`)
        .join(", ");
    const stage = (which, key) => ms(median(runs[which].map((run) => run[key])));
    const inPage = (which, key) => {
      const values = runs[which].map((run) => run.page[key]).filter((v) => v >= 0);
      return values.length > 0 ? ms(median(values)) : "none";
    };
    const stages = (which) =>
      `page committed ${stage(which, "committedMs")}, loaded ${stage(which, "loadedMs")}` +
      (runs[which][0].commandMs >= 0 ? `, its first command at the host ${stage(which, "commandMs")}` : "") +
      (runs[which][0].replyMs >= 0 ? `, the reply sent ${stage(which, "replyMs")}` : "") +
      `, first frame ${stage(which, "startupMs")}` +
      ` (in the page, from its navigation: DOMContentLoaded ${inPage(which, "domContentLoaded")}, first contentful paint ${inPage(which, "firstPaint")}, the frame ${inPage(which, "frame")})`;
    const startupRatio = ratio(startup("velltax"), startup("baseline"));
    // Without a GPU (as under Xvfb) the web engine paints through a software GL driver, whose
    // first frames are slow; the same starts with the engine's CPU painting show how much.
    const cpu = await startupOnly(programs, { ...env, WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" }, 5);
    const rssRatio = ratio(rss("velltax"), rss("baseline"));
    return {
      rows: [
        {
          id: "4",
          figure: "start-up to the first frame with the start-up template",
          value: ms(startup("velltax")),
          baseline: `${ms(startup("baseline"))} (empty page, custom scheme)`,
          ratio: startupRatio,
          target: "≤ 1.25 ×",
          met: startupRatio <= 1.25,
        },
        {
          id: "5",
          figure: "resident memory after start-up (program + web processes)",
          value: mib(rss("velltax")),
          baseline: `${mib(rss("baseline"))} (same baseline)`,
          ratio: rssRatio,
          target: "≤ 1.2 ×",
          met: rssRatio <= 1.2,
        },
      ],
      notes: [
        `Start-up and memory: median of ${rounds} starts each, taken in turn, after one unmeasured start of each; memory read ${SETTLE_MS} ms after the first frame.`,
        `Start-up stages from the start of the program: Velltax ${stages("velltax")}; baseline ${stages("baseline")}.`,
        `Start-up with the web engine painting on the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, median of 5 each): Velltax ${ms(cpu.velltax)}, baseline ${ms(cpu.baseline)}, ${times(ratio(cpu.velltax, cpu.baseline))}.`,
        `Proportional memory (PSS, shared pages split between processes): Velltax ${mib(pss("velltax"))}, baseline ${mib(pss("baseline"))}, ${ratio(pss("velltax"), pss("baseline")).toFixed(2)} ×.`,
        `Resident memory by process: Velltax ${processes("velltax")}; baseline ${processes("baseline")}.`,
      ],
    };
  } finally {
    if (bus) await bus.stop();
    await xvfb.stop();
  }
}
