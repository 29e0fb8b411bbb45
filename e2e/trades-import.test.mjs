// Importing a broker's export: the trades are converted, written beside the return and named on
// its spreadsheet line; computing with the shipped stand-in reads that spreadsheet and gives its totals.
import assert from "node:assert/strict";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { projectRoot } from "./lib/app.mjs";
import { at, elementFrom, keys, screenshotAfterPaint, startWithChooser } from "./editor-page.mjs";

let editor;
let home;
let app;
before(async () => {
  editor = await startWithChooser();
  ({ app, home } = editor);
});
after(() => editor?.stop());

const text = (css) => app.script((selector) => document.querySelector(selector)?.textContent ?? null, css);

test("an imported broker export is written beside the return, named on its line, and totalled by the stand-in", async () => {
  // The return gets its file first: the spreadsheet goes beside it.
  await mkdir(join(home, "returns"));
  await mkdir(join(home, "downloads"));
  await copyFile(join(projectRoot, "page/src/model/trades/fixtures/broker-columns-by-name.csv"), join(home, "downloads/export.csv"));
  await editor.answer("~/returns/fed.txt");
  await app.click(".sidebar > label:nth-of-type(4) .icon-button");
  // The chooser answers before the save starts, so the banner is awaited for the save's own word.
  const saved = await app.waitFor("the save", () => {
    const text = document.querySelector(".status-banner")?.textContent ?? "";
    return text.startsWith("Saved") || document.querySelector(".status-banner--error") ? text : null;
  });
  assert.match(saved, /^Saved .*returns\/fed\.txt\.$/);

  await app.click(at.tab.fields);
  // The card is scrolled to and laid out (sections out of view are not) before the click is aimed.
  const findButton = () =>
    elementFrom(app, () => {
      const card = [...document.querySelectorAll(".tax-field")].find(
        (f) => f.querySelector(".tax-field__label").textContent === "f8949 spreadsheet-A/D",
      );
      card?.scrollIntoView({ block: "center" });
      return [...(card?.querySelectorAll("button") ?? [])].find((b) => b.textContent === "Import trades");
    });
  await findButton();
  await app.asyncScript(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await app.session.click(await findButton());

  await editor.answer("~/downloads/export.csv");
  // The import view, or what stands in its way.
  const opened = await app
    .waitFor("the import view", () =>
      document.querySelector(".trades-import") ? "import" : document.querySelector(".trades-link__reason, .trades-grid[role=alert]")?.textContent,
    )
    .catch(async (error) => {
      error.message += ` (panel: ${await text(".trades-grid")}, tab: ${await text(".tab-list [aria-selected=true]")})`;
      throw error;
    });
  assert.equal(opened, "import");
  await app.session.click(await elementFrom(app, () => [...document.querySelectorAll(".trades-import button")].find((b) => b.textContent === "Choose broker file…")));
  assert.equal(
    await app.waitFor("the converted rows", () => document.querySelector(".trades-import__summary")?.textContent),
    "4 trades converted, none with problems.",
  );
  await screenshotAfterPaint(app, "trades-import-preview");
  await app.session.click(
    await elementFrom(app, () => [...document.querySelectorAll(".trades-import button")].find((b) => b.textContent.startsWith("Write spreadsheet"))),
  );

  // The grid of the written file follows, with its totals.
  await app.waitFor("the grid's totals", () => document.querySelector(".trades-grid__totals") !== null);
  assert.equal(await text(".trades-grid__totals tbody tr:nth-child(1)"), "Short term32635.502750.7510.00-105.25");
  assert.equal(await text(".trades-grid__totals tbody tr:nth-child(2)"), "Long term11210.00900.000.00310.00");
  const written = await readFile(join(home, "returns/fed_trades_AD.csv"), "utf8");
  assert.equal(written.split("\n")[2], "5 WXYZ INC, 1/2/2025, 6/1/2025, 140.00, 150.00, W, 10.00");

  // The window's Undo takes back a keystroke in a cell while the grid is shown.
  const costCell = () => elementFrom(app, () => document.querySelector('.trades-grid input[aria-label="Cost, row 1"]'));
  const cost = () => app.script(() => document.querySelector('.trades-grid input[aria-label="Cost, row 1"]').value);
  const before = await cost();
  await app.session.sendKeys(await costCell(), "7");
  await app.waitFor("the grid's unsaved mark", () => document.querySelector(".trades-grid__edited") !== null);
  assert.notEqual(await cost(), before);
  await app.session.sendKeys(await costCell(), `${keys.ctrl}z${keys.release}`);
  await app.waitFor("the undone keystroke", () => document.querySelector(".trades-grid__edited") === null);
  assert.equal(await cost(), before);
  await app.session.click(await elementFrom(app, () => [...document.querySelectorAll(".trades-grid button")].find((b) => b.textContent === "Close")));
  await app.waitFor("the grid to close", () => document.querySelector(".trades-grid") === null);

  const line = await app.script(() =>
    [...document.querySelectorAll(".tax-field")]
      .find((f) => f.querySelector(".tax-field__label").textContent === "f8949 spreadsheet-A/D")
      .querySelector("input").value,
  );
  // By its full path, which resolves wherever the solver runs.
  assert.equal(line, join(home, "returns/fed_trades_AD.csv"));

  // The grid's last save left its own notice; the run's answer is the one that replaces it.
  await app.click(at.computeTax);
  assert.deepEqual(
    await app.waitFor("the run's answer", () => {
      const shown = document.querySelector(".status-banner");
      if (document.querySelector(".sidebar > button").disabled || !shown || shown.textContent.startsWith("Saved ")) return null;
      return { kind: shown.classList.contains("status-banner--error") ? "error" : "notice", text: shown.textContent };
    }),
    { kind: "notice", text: "Solver completed." },
  );
  const output = (await text(".output-panel")).split("\n");
  for (const expected of [
    `f8949_spreadsheet-A/D: ${join(home, "returns/fed_trades_AD.csv")}`,
    "f8949_ShortTerm_Trades = 3",
    "f8949_ShortTerm_GainLoss = -105.25",
    "f8949_LongTerm_Proceeds = 1210.00",
    "f8949_LongTerm_GainLoss = 310.00",
  ])
    assert.ok(output.includes(expected), `${expected} in\n${output.join("\n")}`);
  await screenshotAfterPaint(app, "trades-import-results");
});
