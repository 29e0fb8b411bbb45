// A return holding an entry the solver cannot read: the fields view flags that entry before
// any run, and after the run fails on it, "Go to field" puts the caret in that very entry.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, banner, runCommand, screenshotAfterPaint, startEditor } from "./editor-page.mjs";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

// The second interest entry's note is written against the first note's "}", so the solver
// reads "{two}" as an amount.
const RETURN = [
  "Title:  US Federal 1040 Tax Form - 2025",
  "L1a  100 ;  { Wages }",
  "L2b  100   { first bank }",
  "     12    { second bank }{two}",
  "     7",
  "     ;     { Taxable interest }",
  "",
].join("\n");

const FLAG = 'The solver reads "{two}" as a value, not a note: put a space before its "{".';

test("the entry the solver cannot read is flagged in the fields view, and Go to field reaches it after the run", async () => {
  const path = join(app.home, "interest.txt");
  await writeFile(path, RETURN);
  await app.type(at.loadPath, path);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");

  // The flag stands on the second entry only, in plain words, before any run.
  const flags = await app.waitFor("the flagged entry", () => {
    const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label")?.textContent === "L2b");
    const rows = card ? [...card.querySelectorAll(".entry-row")] : [];
    return rows.length === 3 ? rows.map((row) => row.querySelector(".entry-row__flag")?.textContent ?? null) : null;
  });
  assert.deepEqual(flags, [null, FLAG, null]);
  await screenshotAfterPaint(app, "entry-flag");

  assert.deepEqual(await runCommand(app, at.computeTax), {
    kind: "error",
    text: "Solver exited with status 1. Bad float '{two}', reading L2bGo to field",
  });
  await app.click(".status-banner button");
  const focused = await app.waitFor("the caret in the flagged entry", () => {
    const active = document.activeElement;
    if (!active?.classList.contains("entry-row__value")) return null;
    return {
      field: active.closest("[data-field]").querySelector(".tax-field__label").textContent,
      entry: active.closest("[data-entry]").dataset.entry,
      value: active.value,
    };
  });
  assert.deepEqual(focused, { field: "L2b", entry: "1", value: "12" });
});
