// Processes the window rows need: a display of their own (Xvfb), a session bus as a desktop
// has one, and the resident memory of a program together with every process it started.
import { readdirSync, readFileSync } from "node:fs";

import { delay, startGroup, startXvfb as startDisplay, stopGroup, until } from "../../e2e/lib/processes.mjs";

export { delay };

/** Xvfb on a free display number, started as the end-to-end tests start it. */
export async function startXvfb() {
  const xvfb = await startDisplay();
  return { display: xvfb.display, stop: () => stopGroup(xvfb.process) };
}

/** A session bus of the bench's own. */
export async function startSessionBus(env) {
  const bus = startGroup("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { env });
  const address = await until("dbus-daemon to start", () => {
    if (bus.exitCode !== null) throw new Error(`dbus-daemon ended: ${bus.output}`);
    // Its first line on standard output; its warnings on standard error share the record.
    return /^(unix:\S+)$/m.exec(bus.output)?.[1];
  }, 10000);
  return { address, stop: () => stopGroup(bus) };
}

/** Ends a program the bench started on its own (not as a group). */
export async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  if (await Promise.race([exited.then(() => true), delay(3000).then(() => false)])) return;
  child.kill("SIGKILL");
  await exited;
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The name may hold spaces and parentheses: the fields after it follow the last ")".
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return -1;
  }
}

/** `pid` and all the processes below it. */
export function processTree(pid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const ppid = parentOf(name);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const tree = [];
  const stack = [pid];
  while (stack.length > 0) {
    const p = stack.pop();
    tree.push(p);
    stack.push(...(children.get(p) ?? []));
  }
  return tree;
}

function statusField(pid, field) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith(`${field}:`));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function pssKib(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n").find((l) => l.startsWith("Pss:"));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

/** Resident and proportional memory, in KiB, of the tree below `pid`, and who is in it. */
export function treeMemory(pid) {
  const pids = processTree(pid);
  let rss = 0;
  let pss = 0;
  const rssByName = {};
  for (const p of pids) {
    const resident = statusField(p, "VmRSS");
    rss += resident;
    pss += pssKib(p);
    const name = commandName(p);
    rssByName[name] = (rssByName[name] ?? 0) + resident;
  }
  return { rss, pss, pids, names: pids.map(commandName), rssByName };
}

/** Waits until none of `pids` is alive any more (or the time is up). */
export async function waitGone(pids, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (pids.every((p) => parentOf(p) < 0)) return true;
    await delay(50);
  }
  return false;
}
