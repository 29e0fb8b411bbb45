// Editing in the fields view rewrites exactly one line; the raw view and the fields view show the same text.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, element, fieldControl, keys, rawTextFromFields, screenshotAfterPaint, startEditor, typeAtRawEnd, typeInto } from "./editor-page.mjs";

let app;
let original;
before(async () => {
  app = await startEditor();
  original = await rawTextFromFields(app);
});
after(() => app?.stop());

const rawText = () => rawTextFromFields(app);

test("typing in a field keeps its control and caret and rewrites exactly its line", async () => {
  const input = await fieldControl(app, "Your Last Name");
  await app.script((el) => { el.dataset.probe = "same"; }, element(input));
  await typeInto(app, input, "Lovlace");
  await typeInto(app, input, keys.left.repeat(4) + "e");
  const control = await app.script(() => {
    const el = document.activeElement;
    return { probe: el.dataset.probe, value: el.value, caret: el.selectionStart };
  });
  assert.deepEqual(control, { probe: "same", value: "Lovelace", caret: 4 });

  const before = original.split("\n");
  const after = (await rawText()).split("\n");
  const changed = after.flatMap((line, index) => (line === before[index] ? [] : [[before[index], line]]));
  assert.deepEqual(changed, [["Your_Last_Name:", "Your_Last_Name:\tLovelace"]]);
  assert.equal(after.length, before.length);
  await screenshotAfterPaint(app, "editor-fields-view");
});

test("an unanswered yes/no field offers Yes and No, and a choice rewrites its line", async () => {
  const select = await fieldControl(app, "Digital Assets?");
  const options = await app.script((el) => [...el.options].map((o) => o.textContent), element(select));
  assert.deepEqual(options, ["Blank", "Yes", "No"]);
  await app.session.click(select);
  await app.script((el) => { el.dataset.probe = "choice"; }, element(select));
  await app.click('.tax-field select[data-probe="choice"] option[value="No"]');
  // The answer goes in as one word before the line's comment, which stays as it was.
  const line = (await rawText()).split("\n").find((l) => l.startsWith("Digital_Assets?"));
  assert.match(
    line,
    /^Digital_Assets\? +No *\{ At any time during 2025 did you receive, sell, exchange or otherwise dispose of a digital asset\? \(answer: Yes, No\) \}$/,
  );
});

test("the search narrows the count to the matching fields", async () => {
  const all = Number((await app.script((count) => document.querySelector(count).textContent, at.count)).split(" ")[0]);
  assert.ok(all > 50, `the US 1040 template has many fields, not ${all}`);
  await typeInto(app, await app.find(at.search), "spouse");
  const narrowed = await app.script(() => ({
    count: document.querySelector(".field-count").textContent,
    cards: document.querySelectorAll(".tax-field").length,
  }));
  assert.equal(narrowed.count, `${narrowed.cards} fields`);
  assert.ok(narrowed.cards > 0 && narrowed.cards < all);
});

test("editing the raw text updates the fields", async () => {
  await app.click(at.tab.raw);
  await typeAtRawEnd(app, "Spouse_Pet_Name:  Rex  { e2e }");
  await screenshotAfterPaint(app, "editor-raw-view");
  await app.click(at.tab.fields);
  const field = await app.script(() => {
    const cards = [...document.querySelectorAll(".tax-field")];
    const card = cards.find((c) => c.querySelector(".tax-field__label").textContent === "Spouse Pet Name");
    return card && { value: card.querySelector("input").value, hint: card.querySelector(".tax-field__hint").textContent };
  });
  assert.deepEqual(field, { value: "Rex", hint: "e2e" });
});
