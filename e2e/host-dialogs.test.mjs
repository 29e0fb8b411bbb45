// The host's file chooser (through its test seam), the window title while changes are unsaved,
// the close request the page hears instead of losing them, and close_window.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";
import { typeAtRawEnd } from "./editor-page.mjs";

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

const windowTitles = () => app.windowTitles();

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
  // An edit in the raw view: the page marks the window and, asked to close, asks the user.
  await app.script(() => [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent === "Raw").click());
  await typeAtRawEnd(app, "x");
  // The page names its return, the blank US 1040, beside the mark.
  await until("the marked title", async () => (await windowTitles()).includes("• US 1040 — Velltax"));

  // The title bar's close button, twice: each request reaches the page, and the window stays.
  await app.pressCloseButton();
  await app.waitFor("the page to hear the close request", () => window.closeRequests === 1);
  await app.pressCloseButton();
  await app.waitFor("the page to hear the close request", () => window.closeRequests === 2);
  await app.click('[role=alertdialog] [data-choice="cancel"]');
  assert.deepEqual(await app.script(() => document.readyState), "complete");
  assert.ok((await windowTitles()).includes("• US 1040 — Velltax"));

  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: false }), { value: {} });
  await until("the plain title", async () => (await windowTitles()).includes("Velltax"));
  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: true, fileName: "my 1040.txt" }), { value: {} });
  await until("the file's name in the title", async () => (await windowTitles()).includes("• my 1040.txt — Velltax"));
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
    await second.pressCloseButton();
    assert.equal(await second.exitStatus(), 0);
  } finally {
    await second.stop();
  }
});
