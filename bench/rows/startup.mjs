// Rows 4 and 5: start-up and memory. The bench build of Velltax (the shell's own sources plus
// a first-frame report), the bench's baseline window (an empty page from a custom scheme in a
// window of the same size) and a native GTK window like Velltax's sidebar each print the
// monotonic time of their first frame: for Velltax the first frame that shows the start-up
// template loaded. MiniBrowser (shipped with WebKitGTK) on about:blank reports nothing, so its
// start-up is taken when its window appears on the display. Start-up is that time less the
// time just before the program was started. Two seconds later the memory of the program and
// of every process it started (the web engine's) is read: proportional (PSS, shared pages
// split between processes) and resident; then the program is ended.
import { spawn } from "node:child_process";
import { existsSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";

import { delay, processTree, startSessionBus, startXvfb, stopChild, treeMemory, waitGone } from "../lib/processes.mjs";
import { median, mib, ms, ratio, times } from "../lib/stats.mjs";
import { homeEnvironment } from "../../e2e/lib/app.mjs";

const SETTLE_MS = 2000;


/** The first line `child` writes to standard output ("timeout" or "exited" when none comes). */
function firstLine(child, exited) {
  let stdout = "";
  child.stdout.setEncoding("utf8");
  return new Promise((resolve) => {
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
}

function startChild(program, args, env) {
  const child = spawn(program, args, { env, stdio: ["pipe", "pipe", "pipe"] });
  child.stderrText = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (child.stderrText = (child.stderrText + chunk).slice(-4000)));
  child.exitedPromise = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

/**
 * One start: { startupMs, memory, ... } or a thrown failure with the program's own words.
 * A program with `watcher` set reports nothing itself: the watcher tells when its window appears.
 */
async function startOnce(program, env, { measureMemory, args = [], watcher = null }) {
  let mapped = null;
  let watch = null;
  if (watcher) {
    watch = startChild(watcher, [], env);
    const ready = firstLine(watch, watch.exitedPromise);
    if ((await ready) !== "ready") throw new Error(`${watcher}: ${watch.stderrText}`);
    mapped = new Promise((resolve) => {
      let text = "";
      watch.stdout.on("data", (chunk) => {
        text += chunk;
        const m = /mapped (\d+)/.exec(text);
        if (m) resolve(m[1]);
      });
      watch.exitedPromise.then(() => resolve(null));
    });
  }
  const started = process.hrtime.bigint();
  const child = startChild(program, args, env);
  const exited = child.exitedPromise;
  const line = watcher ? `first-frame ${(await mapped) ?? "none"}` : await firstLine(child, exited);
  const stderr = child.stderrText;
  try {
    const match = /^first-frame (\d+) ?(.*)$/.exec(line);
    if (!match) throw new Error(`${program}: ${line}${stderr ? `\n${stderr}` : ""}`);
    const fields = Object.fromEntries([...match[2].matchAll(/([a-z-]+)=(-?\d+)/g)].map((m) => [m[1], m[2]]));
    const since = (ns) => Number(BigInt(ns) - started) / 1e6;
    const startupMs = since(match[1]);
    const committedMs = fields.committed ? since(fields.committed) : -1;
    const loadedMs = fields.loaded ? since(fields.loaded) : -1;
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
    if (watch) await stopChild(watch);
    child.stdin.end();
    // MiniBrowser does not watch its standard input: it is ended at once.
    const ended = !watcher && (await Promise.race([exited.then(() => true), delay(10000).then(() => false)]));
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

/** MiniBrowser as Debian's libwebkit2gtk-4.1 ships it in its library folder; null when absent. */
function miniBrowser() {
  for (const lib of ["/usr/lib", "/usr/lib64"]) {
    const arches = existsSync(lib) ? readdirSync(lib) : [];
    for (const folder of ["", ...arches]) {
      const path = join(lib, folder, "webkit2gtk-4.1", "MiniBrowser");
      if (existsSync(path)) return path;
    }
  }
  return null;
}

/** Medians of `rounds` starts of Velltax and its empty-page baseline, in turn, with extra environment variables. */
async function startupOnly(programs, env, rounds) {
  const times = { velltax: [], baseline: [] };
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 === 0 ? ["velltax", "baseline"] : ["baseline", "velltax"];
    for (const which of order) times[which].push((await startOnce(programs[which].program, env, programs[which])).startupMs);
  }
  return { velltax: median(times.velltax), baseline: median(times.baseline) };
}

export async function startupRows({ benchBuildDir, workDir, rounds = 7 }) {
  const browser = miniBrowser();
  const programs = {
    velltax: { program: join(benchBuildDir, "velltax-bench-program") },
    baseline: { program: join(benchBuildDir, "velltax-bench-baseline-window") },
    native: { program: join(benchBuildDir, "velltax-bench-native-window") },
    minibrowser: browser && {
      program: browser,
      args: ["about:blank"],
      watcher: join(benchBuildDir, "velltax-bench-window-mapped"),
    },
  };
  // Velltax timed as MiniBrowser is, at its window's appearing, so the two compare like for like.
  if (browser) programs.velltaxWindow = { ...programs.velltax, watcher: programs.minibrowser.watcher };
  else delete programs.minibrowser;
  const names = Object.keys(programs);
  const home = join(workDir, "startup-home");
  rmSync(home, { recursive: true, force: true });
  const xvfb = await startXvfb();
  const env = await homeEnvironment(home, xvfb.display);
  let bus = null;
  try {
    bus = await startSessionBus(env);
    env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    // The first start of each makes its data folders and fills the file cache; not counted.
    for (const name of names) await startOnce(programs[name].program, env, { ...programs[name], measureMemory: false });
    const runs = Object.fromEntries(names.map((name) => [name, []]));
    for (let r = 0; r < rounds; r++) {
      // Each round in another order, so that no program always follows the same one.
      const order = names.map((_, i) => names[(i + r) % names.length]);
      for (const name of order) runs[name].push(await startOnce(programs[name].program, env, { ...programs[name], measureMemory: true }));
    }
    const has = (name) => runs[name] !== undefined;
    const startup = (name) => (has(name) ? median(runs[name].map((run) => run.startupMs)) : NaN);
    const rss = (name) => (has(name) ? median(runs[name].map((run) => run.memory.rss)) : NaN);
    const pss = (name) => (has(name) ? median(runs[name].map((run) => run.memory.pss)) : NaN);
    // Each process by its name (the program's own first), with its median resident memory.
    const processes = (name) =>
      Object.keys(runs[name][0].memory.rssByName)
        .map((process) => `${process} ${mib(median(runs[name].map((run) => run.memory.rssByName[process] ?? 0)))}`)
        .join(", ");
    const stage = (name, key) => ms(median(runs[name].map((run) => run[key])));
    const inPage = (name, key) => {
      const values = runs[name].map((run) => run.page[key]).filter((v) => v >= 0);
      return values.length > 0 ? ms(median(values)) : "none";
    };
    const stages = (name) =>
      `page committed ${stage(name, "committedMs")}, loaded ${stage(name, "loadedMs")}` +
      (runs[name][0].commandMs >= 0 ? `, its first command at the host ${stage(name, "commandMs")}` : "") +
      (runs[name][0].replyMs >= 0 ? `, the reply sent ${stage(name, "replyMs")}` : "") +
      `, first frame ${stage(name, "startupMs")}` +
      ` (in the page, from its navigation: DOMContentLoaded ${inPage(name, "domContentLoaded")}, first contentful paint ${inPage(name, "firstPaint")}, the frame ${inPage(name, "frame")})`;
    const memory = (name) => `${mib(pss(name))} PSS, ${mib(rss(name))} resident`;
    // Without a GPU (as under Xvfb) the web engine may paint through a software GL driver or on
    // the CPU; the same starts painting each way show what choosing the CPU would give.
    const cpu = await startupOnly(programs, { ...env, WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" }, 5);
    const gl = await startupOnly(programs, { ...env, WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0" }, 5);
    const row = (id, figure, value, baseline, r, target, limit) => ({
      id, figure, value, baseline, ratio: r, target: `≤ ${limit} ×${target ? `, ${target}` : ""}`, met: Number.isFinite(r) ? r <= limit : null,
    });
    return {
      rows: [
        row("4", "start-up to the first frame with the start-up template", ms(startup("velltax")),
          `${ms(startup("baseline"))} (empty page, custom scheme)`, ratio(startup("velltax"), startup("baseline")), "", 1.25),
        row("4", "start-up beside MiniBrowser on about:blank (its window shown)", ms(startup("velltax")),
          `${ms(startup("minibrowser"))} (native GTK window: ${ms(startup("native"))})`,
          ratio(startup("velltax"), startup("minibrowser")), "", 1.0),
        row("5", "memory 2 s after start-up, program + web processes (PSS)", memory("velltax"),
          `${memory("minibrowser")} (MiniBrowser, about:blank)`, ratio(pss("velltax"), pss("minibrowser")), "", 0.9),
        row("5", "memory beside a native GTK 3 window (PSS)", mib(pss("velltax")),
          `${memory("native")} (native window)`, ratio(pss("velltax"), pss("native")), "", 3),
      ],
      notes: [
        `Start-up and memory: median of ${rounds} starts each of Velltax, the empty-page baseline, the native window${has("minibrowser") ? " and MiniBrowser" : ""}, taken in turn, after one unmeasured start of each; memory read ${SETTLE_MS} ms after the first frame (MiniBrowser: after its window appeared, which comes before its first frame, so its start-up is if anything short).`,
        has("minibrowser") ? "" : "MiniBrowser was not found in WebKitGTK's library folder: its rows are not measured.",
        has("velltaxWindow")
          ? `Windows appearing, taken the same way for both: Velltax ${ms(startup("velltaxWindow"))}, MiniBrowser ${ms(startup("minibrowser"))} (${times(ratio(startup("velltaxWindow"), startup("minibrowser")))}).`
          : "",
        `Start-up stages from the start of the program: Velltax ${stages("velltax")}; baseline ${stages("baseline")}.`,
        `Start-up with the web engine painting on the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, median of 5 each): Velltax ${ms(cpu.velltax)}, baseline ${ms(cpu.baseline)}, ${times(ratio(cpu.velltax, cpu.baseline))}; painting through GL (=0): Velltax ${ms(gl.velltax)}, baseline ${ms(gl.baseline)}, ${times(ratio(gl.velltax, gl.baseline))}.`,
        `Memory: Velltax ${memory("velltax")}; empty-page baseline ${memory("baseline")}; native window ${memory("native")}${has("minibrowser") ? `; MiniBrowser ${memory("minibrowser")}` : ""}.`,
        ...names.filter((name) => name !== "velltaxWindow").map((name) => `Resident memory by process, ${name}: ${processes(name)}.`),
      ].filter(Boolean),
    };
  } finally {
    if (bus) await bus.stop();
    await xvfb.stop();
  }
}
