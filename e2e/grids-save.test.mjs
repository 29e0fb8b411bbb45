// The two grids' ways of saving, in the real program: the trades grid's "Save as…" to a .tsv
// name writes every line with tabs and names the new file on the return's line (one undo
// step), and refuses the return's own file; the records grid writes one edited record into
// the return, every other line as it was, and a cell the solver would split blocks it.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { until } from "./lib/processes.mjs";
import { at, banner, elementFrom, fieldControl, rawText, runCommand, startWithChooser } from "./editor-page.mjs";

const TRADES_CSV =
  "Description, Date_Acquired, Date_Sold, Proceeds, Cost, Code, Adjustment\n" +
  "10 sh ABC, 1/15/2024, 6/3/2025, 1500.00, 1000.00, , \n" +
  '"20 sh DEF, Inc.", 3/1/2025, 9/9/2025, 2100.00, 2000.00, W, 25.00\n';

// A return whose capital gains are a record list: three sales, one of them over two lines.
const RECORDS = [
  "SchD_Trades",
  "           -1000.00 { 10 sh ABC }  1-15-2024",
  "              1500.00  6-3-2025  ~  ~",
  "           -2000.00 { 20 sh DEF }  3-1-2025  2100.00  9-9-2025  W  25.00",
  "           -400.00   { 5 sh GHI }  2-2-2023  380.00  4-4-2025  ~  ~",
  "           ;",
];

let editor;
let app;
let returns;
before(async () => {
  editor = await startWithChooser(async (home) => {
    returns = join(home, "returns");
    await mkdir(returns);
    await writeFile(join(returns, "trades.csv"), TRADES_CSV);
    const template = await readFile(new URL("../vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt", import.meta.url), "utf8");
    await writeFile(join(returns, "fed.txt"), template.replace("SchD_Trades\n           ;", RECORDS.join("\n")));
  });
  app = editor.app;
  await app.type(at.loadPath, join(returns, "fed.txt"));
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
});
after(() => editor?.stop());

const gridButton = (label) =>
  elementFrom(app, (text) => [...document.querySelectorAll(".trades-grid button")].find((b) => b.textContent === text), label);
/** Waits for the grid's notice to read `text`; fails with a timeout otherwise. */
const noticeReads = (text) =>
  app.waitFor(`the grid's notice to read ${text}`, (wanted) => document.querySelector(".trades-grid__notice[role=status]")?.textContent === wanted, text);
const cellSelector = (label) => `.trades-grid input[aria-label="${label}"]`;

/** Clicks the button labelled `label` on the card of the line `key`, scrolled to as a user would. */
async function cardButton(key, label) {
  const find = () =>
    elementFrom(
      app,
      (k, text) => {
        const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === k);
        card?.scrollIntoView({ block: "center" });
        return [...(card?.querySelectorAll("button") ?? [])].find((b) => b.textContent === text);
      },
      key,
      label,
    );
  await find();
  await app.asyncScript(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await app.session.click(await find());
}

async function closeGrid() {
  await app.session.click(await gridButton("Close"));
  await app.waitFor("the grid to close", () => document.querySelector(".trades-grid") === null);
}

/** The spreadsheet line's value as its card shows it. */
const lineValue = () =>
  app.script(
    () =>
      [...document.querySelectorAll(".tax-field")]
        .find((f) => f.querySelector(".tax-field__label").textContent === "f8949 spreadsheet-A/D")
        .querySelector("input").value,
  );

test("the trades grid's Save as refuses the return's own file, and to a .tsv name writes tabs and names the file on the line", async () => {
  await app.click(at.tab.fields);
  const line = await fieldControl(app, "f8949 spreadsheet-A/D");
  await app.session.sendKeys(line, "trades.csv");
  await cardButton("f8949 spreadsheet-A/D", "Edit trades");
  await app.waitFor("the grid's rows", (css) => document.querySelector(css)?.value === "20 sh DEF, Inc.", cellSelector("Description, row 2"));

  const fed = await readFile(join(returns, "fed.txt"), "utf8");
  await editor.answer(join(returns, "fed.txt"));
  await app.session.click(await gridButton("Save as…"));
  await noticeReads("That is the return's own file: choose another name for the spreadsheet.");
  assert.equal(await readFile(join(returns, "fed.txt"), "utf8"), fed);

  const tsv = join(returns, "trades.tsv");
  await editor.answer(tsv);
  await app.session.click(await gridButton("Save as…"));
  await noticeReads(`Saved ${tsv}.`);
  assert.equal(
    await readFile(tsv, "utf8"),
    "Description\tDate_Acquired\tDate_Sold\tProceeds\tCost\tCode\tAdjustment\n" +
      "10 sh ABC\t1/15/2024\t6/3/2025\t1500.00\t1000.00\t\t\n" +
      // A cell keeps the quotes it was read with.
      '"20 sh DEF, Inc."\t3/1/2025\t9/9/2025\t2100.00\t2000.00\tW\t25.00\n',
  );
  assert.equal(await readFile(join(returns, "trades.csv"), "utf8"), TRADES_CSV);
  assert.equal(await app.text(".trades-grid h2"), "Trades in trades.tsv");
  assert.deepEqual(
    (await editor.asked()).map((question) => question.split("\t")[0]),
    ["save", "save"],
  );

  // The rename is an edit of the return: the window's Undo gives the line its old name back.
  await closeGrid();
  assert.equal(await lineValue(), tsv);
  await app.click('.history-buttons button[aria-label="Undo"]');
  await until("the line's old name", async () => (await lineValue()) === "trades.csv");
});

test("the records grid writes one edited record into the return, every other line as it was; a cell holding a space blocks it", async () => {
  await app.click(at.tab.raw);
  const before = await rawText(app);
  await app.click(at.tab.fields);
  await cardButton("SchD Trades", "Edit in a grid");
  const columns = await app.waitFor("the records grid", () => {
    const failure = document.querySelector(".trades-grid [role=alert]");
    if (failure) return failure.textContent;
    const heads = [...document.querySelectorAll(".trades-grid thead th")].map((th) => th.textContent);
    return heads.length > 0 ? heads : null;
  });
  assert.deepEqual(columns, ["#", "$Cost", "Date_acquired", "$Proceeds", "Date_sold", "Code", "$Adjustment", "Note", "Row"]);

  const proceeds = await elementFrom(app, (css) => document.querySelector(css), cellSelector("$Proceeds, row 2"));
  await app.session.clear(proceeds);
  await app.session.sendKeys(proceeds, "2150.00");
  const sold = await elementFrom(app, (css) => document.querySelector(css), cellSelector("Date_sold, row 1"));
  await app.session.sendKeys(sold, " 2025");
  // The space would split the item in two: the cell is marked and nothing is written.
  await app.waitFor("the cell to be marked", (css) => document.querySelector(css).getAttribute("aria-invalid") === "true", cellSelector("Date_sold, row 1"));
  assert.equal(
    await app.script((css) => document.getElementById(document.querySelector(css).getAttribute("aria-describedby")).textContent, cellSelector("Date_sold, row 1")),
    "One item only: the solver takes a space as the end of an item.",
  );
  await app.session.click(await gridButton("Save to return"));
  await noticeReads("Some cells hold what the solver cannot read as one item: correct them first.");

  await app.session.clear(sold);
  await app.session.sendKeys(sold, "6-3-2025");
  await app.waitFor("the mark to go", (css) => document.querySelector(css).getAttribute("aria-invalid") === null, cellSelector("Date_sold, row 1"));
  await app.session.click(await gridButton("Save to return"));
  await noticeReads("Wrote SchD_Trades into the return.");
  await closeGrid();

  await app.click(at.tab.raw);
  const after = await rawText(app);
  assert.equal(after, before.replace("3-1-2025  2100.00  9-9-2025", "3-1-2025  2150.00  9-9-2025"));
  assert.notEqual(after, before);
  const shown = await banner(app);
  assert.notEqual(shown.kind, "error", shown.text);
});
