// Searching the fields: the first match comes into view wherever the list was scrolled, and
// the search goes when another form is chosen.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, banner, chooseForm, startEditor } from "./editor-page.mjs";

let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

/** The first card's place against the list's visible part. */
function firstCard() {
  const list = document.querySelector(".section-list");
  const card = list.querySelector(".tax-field");
  if (!card) return null;
  const [l, c] = [list.getBoundingClientRect(), card.getBoundingClientRect()];
  return { label: card.querySelector(".tax-field__label").textContent, inView: c.top >= l.top && c.top < l.bottom };
}

test("the first match is scrolled into view, from the bottom of a long list", async () => {
  await app.click(at.tab.fields);
  await app.waitFor("the list scrolled to its end", () => {
    const list = document.querySelector(".section-list");
    list.scrollTop = list.scrollHeight;
    return list.scrollTop > 0 && list.scrollTop + list.clientHeight >= list.scrollHeight - 2;
  });
  await app.type(at.search, "L15");
  await app.waitFor("the search to apply", () => /^\d+ fields?$/.test(document.querySelector(".field-count").textContent) && document.querySelector(".field-count").textContent !== "");
  const first = await app.waitFor("the first match", firstCard);
  assert.match(first.label, /L15/);
  assert.equal(first.inView, true, "the first match is in view");
});

test("choosing another form clears the search and shows all its fields", async () => {
  await app.click(at.tab.fields);
  await app.type(at.search, "L15");
  await chooseForm(app, "ca-540");
  await banner(app);
  assert.equal(await app.script((css) => document.querySelector(css).value, at.search), "");
  const shown = await app.script(() => [document.querySelector(".field-count").textContent, document.querySelectorAll(".tax-field").length > 0]);
  assert.match(shown[0], /^\d{2,} fields$/);
  assert.equal(shown[1], true);
  assert.equal(await app.script(() => document.querySelector(".fields-view .empty-state")), null);
});
