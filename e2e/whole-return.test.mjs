// The whole return with the shipped copy: "New return" with the US 1040 and California 540
// copies both blank forms into a folder, the state form naming the federal output there;
// "Compute all" computes the federal form first; an edit of the federal form marks the
// state form as computed before it changed (in the Return view and in its results), and
// computing all again clears the mark.
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, banner, clickButtonIn, fieldControl, returnOutcome, startWithChooser, typeInto } from "./editor-page.mjs";

let editor;
let app;
let folder;
before(async () => {
  editor = await startWithChooser(async (home) => {
    folder = join(home, "taxes 2025");
    await mkdir(folder);
  });
  app = editor.app;
  await editor.answer(folder);
});
after(() => editor?.stop());

const clickButton = (text) => clickButtonIn(app, ".return-view", text);

/** The Return view's rows once they read `expected` (file name -> status), else the last seen on timeout. */
const rowsBecome = (expected) =>
  app.waitFor(
    `the Return view to show ${JSON.stringify(expected)}`,
    (wanted) => {
      const rows = Object.fromEntries(
        [...document.querySelectorAll(".return-forms tbody tr")].map((tr) => [tr.dataset.file, tr.querySelector(".return-status").textContent]),
      );
      return JSON.stringify(rows) === wanted ? rows : null;
    },
    JSON.stringify(expected),
  );

const outcome = (text) => returnOutcome(app, text);

test("New return, Compute all, an edit of the federal form marks the state form, Compute all clears it", async () => {
  await app.click(at.tab.return);
  await app.waitFor("the Return view", () => document.querySelector(".return-view") !== null);
  await clickButton("New return");
  await app.click('.new-return input[name="ca-540"]');
  await clickButton("Choose folder and start");
  // The federal form opens in the editor, ready to fill in.
  await app.waitFor(
    "the federal form to open",
    (text) => (document.querySelector(".status-banner")?.textContent === text ? text : null),
    `Loaded ${join(folder, "US_1040.txt")}.`,
  );
  await app.click(at.tab.return);
  await outcome(`Started a return of 2 forms in ${folder}.`);

  const us = await readFile(join(folder, "US_1040.txt"), "utf8");
  const ca = await readFile(join(folder, "CA_540.txt"), "utf8");
  assert.match(us, /^Title: {2}US Federal 1040 Tax Form - 2025 - Individual Income Tax Return\n/);
  assert.match(ca, new RegExp(`^FederalReturn:\\s+${join(folder, "US_1040_out.txt").replace(/[.]/g, "\\.")}\\s*\\{`, "m"));
  assert.equal(await app.script((css) => document.querySelector(css).value, at.savePath), join(folder, "US_1040.txt"));

  await rowsBecome({ "US_1040.txt": "Not computed yet", "CA_540.txt": "Not computed yet" });
  await clickButton("Compute all");
  await outcome("Computed 2 forms.");
  await rowsBecome({ "US_1040.txt": "Computed", "CA_540.txt": "Computed" });
  // The stand-in's state form copied the federal output it names, so the federal form ran first.
  assert.match(await readFile(join(folder, "CA_540_out.txt"), "utf8"), /^Federal_L1a = 0(\.00)?$/m);

  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await app.click(at.tab.return);
  await rowsBecome({ "US_1040.txt": "Edited since computed", "CA_540.txt": "Computed before US 1040 changed" });

  // Opening the state form asks about the federal form's unsaved edit first; saved, the state
  // form's results say what changed since it was computed.
  await app.click('.return-forms tr[data-file="CA_540.txt"] button');
  await app.click('.dialog [data-choice="save"]');
  await app.waitFor(
    "the state form to open",
    (text) => (document.querySelector(".status-banner")?.textContent === text ? text : null),
    `Loaded ${join(folder, "CA_540.txt")}. Its title is that of California 540, so the form is now California 540.`,
  );
  assert.match(await readFile(join(folder, "US_1040.txt"), "utf8"), /^Your_First_Name:\s+Ada/m);
  await app.click(at.tab.results);
  await app.waitFor("the results view to name the changed form", () => document.querySelector(".results-stale--read")?.textContent === "Computed before US 1040 changed");

  await app.click(at.tab.return);
  await rowsBecome({ "US_1040.txt": "Edited since computed", "CA_540.txt": "Computed before US 1040 changed" });
  await clickButton("Compute all");
  await outcome("Computed 2 forms.");
  await rowsBecome({ "US_1040.txt": "Computed", "CA_540.txt": "Computed" });
  await app.click(at.tab.results);
  await app.waitFor("the results view to drop the mark", () => document.querySelector(".results-view, .results-grid, .empty-state") !== null && document.querySelector(".results-stale--read") === null);
  const shown = await banner(app);
  assert.equal(shown.kind === "error", false, shown.text);
});
