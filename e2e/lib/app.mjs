/**
 * Starting the real program for a flow:
 *
 *   const app = await startApp();
 *   await app.script(() => document.title);
 *   await app.invoke("read_template", { otsRoot: "__bundled__", templatePath: "..." });
 *   await app.stop();
 *
 * Each app gets its own Xvfb display, its own WebKitWebDriver and, unless `home` is given,
 * a temporary home folder (HOME, XDG_DATA_HOME and the other XDG folders, TMPDIR).
 */
import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { startDriver, startXvfb, stopGroup, until } from "./processes.mjs";
import { ELEMENT, Session } from "./webdriver.mjs";

export const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const buildDir = join(projectRoot, "build");
export const artifactsDir = join(buildDir, "e2e-artifacts");
/** The automation-enabled build the flows drive, and the shipped program. */
export const automationBinary = join(buildDir, "velltax-automation");
export const shippedBinary = join(buildDir, "velltax");
/** A window manager's part for a display that has none: window titles and the close button. */
const x11Window = join(buildDir, "tests/velltax_test_x11_window");

/** A fresh folder to use as a home across several starts; remove it with removeHome. */
export function makeHome() {
  return mkdtemp(join(tmpdir(), "velltax-e2e-home-"));
}

export function removeHome(home) {
  return rm(home, { recursive: true, force: true });
}

/** The environment of a program run with `home` as its home folder, on `display`. */
export async function homeEnvironment(home, display) {
  const env = { ...process.env };
  for (const name of ["WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "WEBKIT_INSPECTOR_SERVER", "XDG_CONFIG_DIRS"])
    delete env[name];
  const folders = {
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    XDG_RUNTIME_DIR: join(home, ".runtime"),
    TMPDIR: join(home, "tmp"),
  };
  for (const folder of Object.values(folders)) await mkdir(folder, { recursive: true, mode: 0o700 });
  Object.assign(env, folders, { GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" });
  if (display) env.DISPLAY = display;
  return env;
}

/**
 * Starts build/velltax-automation under its own display and WebDriver session and waits for its page.
 * Options: `home` (a folder from makeHome, kept after stop), `env` (extra variables).
 */
export async function startApp(options = {}) {
  if (!existsSync(automationBinary)) throw new Error(`${automationBinary} is missing: build it first (make host)`);
  const app = new App();
  try {
    app.ownHome = !options.home;
    app.home = options.home ?? (await makeHome());
    app.run = await mkdtemp(join(tmpdir(), "velltax-e2e-run-"));
    app.xvfb = await startXvfb();
    const env = await homeEnvironment(app.home, app.xvfb.display);
    Object.assign(env, options.env, { VELLTAX_E2E_BINARY: automationBinary, VELLTAX_E2E_RUN: app.run });
    app.driver = await startDriver(env);
    app.session = await Session.create(app.driver.base, {
      "webkitgtk:browserOptions": { binary: join(projectRoot, "e2e/lib/launch.sh"), args: ["--automation"] },
    });
    await app.waitFor("the page to load", () => document.readyState === "complete" && location.protocol === "velltax:");
    return app;
  } catch (error) {
    const stderr = app.run ? await readFile(join(app.run, "stderr"), "utf8").catch(() => "") : "";
    await app.stop();
    error.message += stderr ? `\nprogram's standard error:\n${stderr}` : "";
    throw error;
  }
}

class App {
  /** Runs a function (or function body) in the page and returns its result. */
  script(fn, ...args) {
    return this.session.execute(fn, args);
  }

  /** Runs a function that may return a promise: { value } when it resolves, { rejected, type } when it rejects. */
  asyncScript(fn, ...args) {
    return this.session.executeAsync(fn, args);
  }

  /** Sends one command through the page's channel to the host: { value } or { rejected, type }. */
  invoke(command, args) {
    return this.asyncScript(channelInvoke, command, args);
  }

  /** Polls a page function until it returns something truthy, and returns that. */
  waitFor(what, fn, ...args) {
    return until(what, () => this.script(fn, ...args));
  }

  find(css) {
    return this.session.findElement(css);
  }

  async click(css) {
    const element = await this.find(css);
    // As a user scrolls a list whose entry shows only in part: the driver clicks the centre,
    // and scrolls nothing that is already partly in view.
    await this.script((found) => found.scrollIntoView({ block: "nearest", inline: "nearest" }), { [ELEMENT]: element });
    await this.session.click(element);
  }

  /** Replaces the text of an input or text area. */
  async type(css, text) {
    const element = await this.find(css);
    await this.session.clear(element);
    await this.session.sendKeys(element, text);
  }

  async text(css) {
    return this.session.text(await this.find(css));
  }

  /** The window's outer size and place; without a window manager that is the inner size. */
  windowRect() {
    return this.session.windowRect();
  }

  resize(width, height) {
    return this.session.setWindowRect({ width, height });
  }

  /** Saves a PNG of the window as build/e2e-artifacts/<name>.png and returns its path. */
  async screenshot(name) {
    const png = Buffer.from(await this.session.screenshot(), "base64");
    await mkdir(artifactsDir, { recursive: true });
    const path = join(artifactsDir, `${name}.png`);
    await writeFile(path, png);
    return path;
  }

  /** Closes the window as the user would and waits for the program's exit status. */
  async closeWindow() {
    await this.session.closeWindow().catch(() => {});
    return this.exitStatus();
  }

  /**
   * The title bar's close button, as a window manager sends it (WM_DELETE_WINDOW), for a display
   * that has none. Unlike WebDriver's close, it leaves the session working when the window stays.
   */
  async pressCloseButton() {
    await promisify(execFile)(x11Window, ["close"], { env: { ...process.env, DISPLAY: this.xvfb.display } });
  }

  /** The titles of the display's top-level windows. */
  async windowTitles() {
    const { stdout } = await promisify(execFile)(x11Window, ["titles"], { env: { ...process.env, DISPLAY: this.xvfb.display } });
    return stdout.split("\n").filter(Boolean);
  }

  /**
   * A new session with the running program, through a second driver attached to the inspector
   * server the first one started it with: WebDriver deletes its session when the page's process
   * crashes, though the program and its window go on.
   */
  async reattach() {
    const pid = Number((await readFile(join(this.run, "pid"), "utf8")).trim());
    const environ = (await readFile(`/proc/${pid}/environ`, "utf8")).split("\0");
    const server = environ.find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER="))?.slice("WEBKIT_INSPECTOR_SERVER=".length);
    if (!server) throw new Error("the program has no inspector server to attach to");
    this.attachedDriver = await startDriver(process.env, [`--target=${server}`]);
    this.session = await Session.create(this.attachedDriver.base, {});
  }

  /** The program's exit status once it has ended. */
  async exitStatus() {
    const text = await until("the program to end", () => readFile(join(this.run, "status"), "utf8").catch(() => ""));
    return Number(text.trim());
  }

  /** What the program wrote to its standard error so far. */
  stderr() {
    return readFile(join(this.run, "stderr"), "utf8").catch(() => "");
  }

  /** Ends the session, the program, the driver and the display; removes the temporary folders. */
  async stop() {
    if (this.stopped) return;
    this.stopped = true;
    if (this.session) await this.session.delete().catch(() => {});
    // Ending the session closes the window, which ends the program; only then the driver goes.
    const pid = this.run && Number((await readFile(join(this.run, "pid"), "utf8").catch(() => "")).trim());
    const ended = pid && (await until("the program to end", () => existsSync(join(this.run, "status")), 5000).catch(() => false));
    if (pid && !ended) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already ended
      }
    }
    await stopGroup(this.attachedDriver?.process);
    await stopGroup(this.driver?.process);
    await stopGroup(this.xvfb?.process);
    if (this.run) await rm(this.run, { recursive: true, force: true });
    if (this.ownHome && this.home) await removeHome(this.home);
  }
}

/**
 * One command through the web view's channel, read as the page's client reads the envelope:
 * the result record, or the failure text as the rejection. Runs in the page.
 */
export function channelInvoke(command, args) {
  return window.webkit.messageHandlers.velltax.postMessage(JSON.stringify({ command, args })).then((reply) => {
    const envelope = JSON.parse(reply);
    if (envelope.ok === true) return envelope.result;
    throw envelope.error;
  });
}
