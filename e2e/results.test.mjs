// The results view of the shipped US 1040: summary figures and the output as a table,
// a bad amount leading back to its field, and the official forms filled as PDF.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, banner, fieldControl, runCommand, screenshotAfterPaint, startEditor, typeInto } from "./editor-page.mjs";

let app;
before(async () => {
  app = await startEditor();
  await runCommand(app, at.blankTemplate);
  await app.click(at.tab.fields);
});
after(() => app?.stop());

const shown = () =>
  app.script(() => {
    const cells = (tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent);
    return {
      tiles: [...document.querySelectorAll(".result-tiles div")].map((d) => [...d.children].map((c) => c.textContent)),
      head: [...document.querySelectorAll(".output-table th")].map((th) => th.textContent),
      rows: [...document.querySelectorAll(".output-table tbody tr")].map((tr) => [...cells(tr), tr.classList.contains("is-changed")]),
      stale: document.querySelector(".results-stale")?.textContent ?? null,
      stdout: document.querySelector(".console-output section p")?.textContent ?? null,
    };
  });

test("computing the US 1040 shows the summary figures first and the output as a table", async () => {
  await typeInto(app, await fieldControl(app, "L1a"), "52,000 1500.25");
  await typeInto(app, await fieldControl(app, "L26"), "4000");
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const first = await shown();

  const row = (key) => first.rows.find((r) => r[0] === key);
  assert.deepEqual(row("L1a"), ["L1a", "Wages, salaries, tips (W-2 box 1): one W-2 per line, the employer as a note", "53500.25", false]);
  assert.deepEqual(first.head, ["Key", "Description", "Value"]);
  assert.equal(first.stale, null);

  // An edit marks the results out of date until the next run, which compares with this one.
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L26"), "0");
  await app.click(at.tab.results);
  assert.equal((await shown()).stale, "Computed before your last edit");
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const second = await shown();
  assert.equal(second.stale, null);
  assert.deepEqual(second.head, ["Key", "Description", "Before", "Value"]);
  assert.deepEqual(
    second.rows.find((r) => r[0] === "L26"),
    ["L26", "2025 estimated tax payments and the amount applied from your 2024 return", "4000", "40000", true],
  );
  assert.equal(second.rows.find((r) => r[0] === "L1a")[4], false);
  await screenshotAfterPaint(app, "results-summary-and-table");

  // The stand-in computes no tax: it echoes the US 1040's own summary lines as the return holds
  // them (blank, so nothing is refunded or owed). Every tile is one of the output's lines,
  // grouped in thousands.
  assert.deepEqual(
    first.tiles.map(([caption, , key]) => [caption, key]),
    [["Refund", "L35a"], ["Amount owed", "L37"], ["Total tax", "L24"], ["Adjusted gross income", "L11a"], ["Taxable income", "L15"]],
  );
  for (const [, amount, key] of first.tiles) {
    assert.equal(amount.replace(/,/g, ""), row(key)[2].split(/\s/)[0]);
  }
});

test("filling the PDF forms shows the filled form's pages in the window", async () => {
  await app.click(at.tab.results);
  await app.click(".pdf-actions label input");
  assert.deepEqual(await runCommand(app, ".pdf-actions button"), { kind: "none", text: "" });
  const page = await app.waitFor("a drawn PDF page", () => {
    const img = document.querySelector(".pdf-page img");
    return img?.complete && img.naturalWidth > 0 ? { alt: img.alt, width: img.naturalWidth } : null;
  });
  assert.equal(page.alt, "Page 1");
  assert.ok(await app.script(() => [...document.querySelectorAll(".pdf-actions button")].some((b) => b.textContent === "Open in viewer")));
  await screenshotAfterPaint(app, "results-pdf-page");
});

test("a bad amount shows the solver's reason and leads to its field", async () => {
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L2b"), "abc");
  await app.click(at.computeTax);
  await banner(app);
  const error = await app.script(() => document.querySelector(".status-banner--error span")?.textContent ?? null);
  assert.equal(error, "Solver exited with status 1. Bad float 'abc', reading L2b");
  await app.click(".status-banner--error button");
  const focused = await app.waitFor("the field to be focused", () => {
    const card = document.activeElement?.closest(".tax-field");
    return card && { label: card.querySelector(".tax-field__label").textContent, value: document.activeElement.value };
  });
  assert.deepEqual(focused, { label: "L2b", value: "abc" });
  assert.equal(await app.script(() => document.querySelector(".tab-list .is-active").textContent), "Fields");
  await screenshotAfterPaint(app, "results-go-to-field");
});

test("the solver's words keep six lines under the table, and the output text reads left to right in a fixed-width face", async () => {
  // The failed run of the test before: its reason is the standard output.
  await app.click(at.tab.results);
  const output = await app.waitFor("the standard output", () => {
    const pre = document.querySelector(".console-output pre");
    if (!pre) return null;
    const style = getComputedStyle(pre);
    const lines = (pre.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / parseFloat(style.lineHeight);
    return { lines: Math.round(lines * 10) / 10 };
  });
  assert.ok(output.lines >= 6, `standard output shows ${output.lines} lines`);

  await app.click(at.tab.fields);
  const amount = await fieldControl(app, "L2b");
  await app.session.clear(amount);
  await typeInto(app, amount, "0");
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const text = await app.script(() => {
    document.querySelector(".output-table details").open = true;
    const style = getComputedStyle(document.querySelector(".output-table .output-panel"));
    return { align: style.textAlign === "start" ? "left" : style.textAlign, monospace: /mono/i.test(style.fontFamily) };
  });
  assert.deepEqual(text, { align: "left", monospace: true });
});
