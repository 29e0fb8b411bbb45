// Xvfb and WebKitWebDriver, each in its own process group so that stopping one
// also ends everything it started.
import { spawn } from "node:child_process";
import { createServer } from "node:net";

const groups = new Set();
// Last resort when a test file ends without stopping what it started.
process.on("exit", () => {
  for (const pid of groups) signalGroup(pid, "SIGKILL");
});

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

/** Starts `command` as the leader of a new process group; its output is kept for error messages. */
export function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "pipe", "pipe", ...(options.extraStdio ?? [])], env: options.env });
  groups.add(child.pid);
  child.output = "";
  for (const stream of [child.stdout, child.stderr]) {
    stream.setEncoding("utf8");
    stream.on("data", (chunk) => {
      child.output = (child.output + chunk).slice(-20000);
    });
  }
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  child.unref();
  return child;
}

/** Ends the whole group: SIGTERM, then SIGKILL if it has not gone after a while. */
export async function stopGroup(child) {
  if (!child) return;
  const alive = child.exitCode === null && child.signalCode === null;
  if (alive) {
    signalGroup(child.pid, "SIGTERM");
    const ended = await Promise.race([child.exited.then(() => true), delay(3000).then(() => false)]);
    if (!ended) signalGroup(child.pid, "SIGKILL");
    await child.exited;
  }
  // Stragglers of the group (children that ignored SIGTERM) go too.
  signalGroup(child.pid, "SIGKILL");
  groups.delete(child.pid);
}

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Polls `probe` until it gives a truthy value, failing with `what` after `timeoutMs`. */
export async function until(what, probe, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
    await delay(100);
  }
}

/** A display of its own: Xvfb picks a free number and tells it through -displayfd. */
export async function startXvfb() {
  const xvfb = startGroup("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
    extraStdio: ["pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].setEncoding("utf8");
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.exited.then(({ code }) => reject(new Error(`Xvfb exited with ${code}: ${xvfb.output}`)));
  });
  return { process: xvfb, display };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** WebKitWebDriver on a free local port, with the environment the program will inherit (and extra arguments). */
export async function startDriver(env, args = []) {
  const port = await freePort();
  const driver = startGroup("WebKitWebDriver", [`--port=${port}`, "--host=local", ...args], { env });
  const base = `http://127.0.0.1:${port}`;
  await until("WebKitWebDriver to listen", async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${driver.output}`);
    const response = await fetch(`${base}/status`);
    return response.ok;
  });
  return { process: driver, base };
}
