// The host's file chooser (through its test seam), the window title while changes are unsaved,
// the close request the page hears instead of losing them, and close_window.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { buildDir, startApp } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";

let app;
let seamFolder;
let seam;
before(async () => {
  seamFolder = await mkdtemp(join(tmpdir(), "velltax-e2e-chooser-"));
  seam = join(seamFolder, "chooser answer");
  app = await startApp({ env: { VELLTAX_TEST_CHOOSER: seam } });
});
after(async () => {
  await app?.stop();
  if (seamFolder) await rm(seamFolder, { recursive: true, force: true });
});

// A window manager's part, for a display that has none: titles and the close button.
const x11Window = join(buildDir, "tests/velltax_test_x11_window");
async function x11(action, on = app) {
  const { stdout } = await promisify(execFile)(x11Window, [action], { env: { ...process.env, DISPLAY: on.xvfb.display } });
  return stdout;
}
const windowTitles = async () => (await x11("titles")).split("\n").filter(Boolean);

test("choose_path answers with the chooser's path and records the question", async () => {
  await writeFile(seam, "/home/someone/returns 2025/my 1040.txt\n");
  assert.deepEqual(await app.invoke("choose_path", { purpose: "save", startPath: "~/returns/my1040.txt" }), {
    value: { path: "/home/someone/returns 2025/my 1040.txt" },
  });
  await writeFile(seam, "");
  assert.deepEqual(await app.invoke("choose_path", { purpose: "folder", startPath: "" }), { value: { path: null } });
  assert.deepEqual(await app.invoke("choose_path", { purpose: "dir", startPath: "" }), {
    rejected: "The chooser's purpose must be open, save or folder, not dir.",
    type: "string",
  });
  assert.equal(await readFile(`${seam}.asked`, "utf8"), "save\t~/returns/my1040.txt\nfolder\t\n");
});

test("unsaved changes mark the title, and closing then asks the page and keeps the window", async () => {
  await app.script(() => {
    window.closeRequests = 0;
    window.addEventListener("velltax-close-requested", () => window.closeRequests++);
  });
  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: true }), { value: {} });
  await until("the marked title", async () => (await windowTitles()).includes("• Velltax"));

  // The title bar's close button, twice: each request reaches the page, and the window stays.
  await x11("close");
  await app.waitFor("the page to hear the close request", () => window.closeRequests === 1);
  await x11("close");
  await app.waitFor("the page to hear the close request", () => window.closeRequests === 2);
  assert.deepEqual(await app.script(() => document.readyState), "complete");
  assert.ok((await windowTitles()).includes("• Velltax"));

  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: false }), { value: {} });
  await until("the plain title", async () => (await windowTitles()).includes("Velltax"));
  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: "yes" }), {
    rejected: "invalid args `unsaved` for command `set_unsaved_changes`: invalid type: string \"yes\", expected a boolean",
    type: "string",
  });
});

test("open_in_viewer takes PDF files only", async () => {
  assert.deepEqual(await app.invoke("open_in_viewer", { path: "~/notes.txt" }), {
    rejected: "Only PDF files can be opened in a viewer.",
    type: "string",
  });
});

test("close_window ends the program with status 0, unsaved changes or not", async () => {
  await app.invoke("set_unsaved_changes", { unsaved: true });
  // The reply may or may not reach the page before the window goes; the program's end is what counts.
  await app.invoke("close_window", {}).catch(() => {});
  assert.equal(await app.exitStatus(), 0);
  assert.equal(await app.stderr(), "");
});

test("once the changes are saved, the close button closes the window at once", async () => {
  const second = await startApp();
  try {
    await second.invoke("set_unsaved_changes", { unsaved: true });
    await second.invoke("set_unsaved_changes", { unsaved: false });
    await x11("close", second);
    assert.equal(await second.exitStatus(), 0);
  } finally {
    await second.stop();
  }
});
