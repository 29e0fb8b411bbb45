// A list of amounts edited row by row in the fields view: the saved file holds every entry on
// its own line with its note, and the bundled solver totals them all.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, element, elementFrom, keys, runCommand, screenshotAfterPaint, startEditor, typeInto } from "./editor-page.mjs";

const RETURN = [
  "Title:  Wages return 2025",
  "",
  "{ --- Income --- }",
  "{ -- Wages, salaries, tips: box 1 of each W-2 -- }",
  "L1a\t52000.00\t{ Acme Corp }",
  "\t12000.00\t{ Beta LLC }",
  "\t;",
  "L2a\t;\t{ Tax-exempt interest }",
  "",
].join("\n");

// Files go to the editor's own home folder (app.home), which goes with it when it stops.
let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

/** An element of the card captioned `label`, scrolled into view as a user would. */
function inCard(label, css, index = 0) {
  return elementFrom(
    app,
    (text, selector, at) => {
      const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === text);
      card?.scrollIntoView({ block: "center" });
      return card?.querySelectorAll(selector)[at];
    },
    label,
    css,
    index,
  );
}

const focused = () =>
  app.script(() => {
    const el = document.activeElement;
    return { probe: el.dataset.probe ?? null, label: el.getAttribute("aria-label"), value: el.value, caret: el.selectionStart };
  });

test("a wages list edited in its rows is saved one entry a line with its note and totalled by the solver", async () => {
  const path = join(app.home, "wages.txt");
  await writeFile(path, RETURN);
  await app.type(at.loadPath, path);
  assert.deepEqual(await runCommand(app, at.loadFile), {
    kind: "notice",
    text: `Loaded ${path}. Its Title: line names none of the forms Velltax knows, so the form stays US 1040.`,
  });

  const card = () =>
    app.script(() => {
      const shown = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === "L1a");
      return {
        description: shown.querySelector(".tax-field__description")?.textContent,
        amounts: [...shown.querySelectorAll(".entry-row__value")].map((i) => i.value),
        notes: [...shown.querySelectorAll(".entry-row__note")].map((i) => i.value),
        total: shown.querySelector(".entry-list__total")?.textContent,
      };
    });
  assert.deepEqual(await card(), {
    description: "Wages, salaries, tips: box 1 of each W-2",
    amounts: ["52000.00", "12000.00"],
    notes: ["Acme Corp", "Beta LLC"],
    total: "Total: 64000.00",
  });

  // The second amount typed over from its end: the box keeps the focus also while it is empty.
  const second = await inCard("L1a", ".entry-row__value", 1);
  await app.script((el) => { el.dataset.probe = "second"; }, element(second));
  await typeInto(app, second, keys.end + "\uE003".repeat(8) + "12500.50");
  assert.deepEqual(await focused(), { probe: "second", label: "Amount 2", value: "12500.50", caret: 8 });

  // A third W-2: the new row takes the focus, then its note.
  await app.session.click(await inCard("L1a", ".entry-list__add"));
  assert.deepEqual(await focused(), { probe: null, label: "Amount 3", value: "", caret: 0 });
  await typeInto(app, await inCard("L1a", ".entry-row__value", 2), "3000");
  await typeInto(app, await inCard("L1a", ".entry-row__note", 2), "Gamma Inc");
  assert.deepEqual(await focused(), { probe: null, label: "Note 3", value: "Gamma Inc", caret: 9 });
  assert.deepEqual(await card(), {
    description: "Wages, salaries, tips: box 1 of each W-2",
    amounts: ["52000.00", "12500.50", "3000"],
    notes: ["Acme Corp", "Beta LLC", "Gamma Inc"],
    total: "Total: 67500.50",
  });
  await screenshotAfterPaint(app, "editor-entries");

  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  assert.equal(
    await readFile(path, "utf8"),
    RETURN.replace("\t12000.00\t{ Beta LLC }\n", "\t12500.50\t{ Beta LLC }\n\t3000\t{ Gamma Inc }\n"),
  );

  // The return's own title is not the template's: the editor asks before computing it.
  await app.click(at.computeTax);
  await app.click('[role=alertdialog] [data-choice="compute"]');
  await app.waitFor("the run to end", () => document.querySelector(".status-banner")?.textContent === "Solver completed.");
  const output = await app.script(() => document.querySelector(".output-panel")?.textContent ?? "");
  assert.ok(output.split("\n").includes("L1a = 67500.50"), output);
});
