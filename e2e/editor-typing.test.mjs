// Quick typing on a busy page: every key reaches the text box and the return, in a path box and
// in a list entry's note. The page's thread is kept busy meanwhile, as on a loaded machine, so
// that drawings of earlier keys come late, between later ones.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, banner, rawText, startEditor } from "./editor-page.mjs";

let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

// 200 characters, none of them a key of its own to the driver or a comment's end in a return.
const TEXT = Array.from({ length: 200 }, (_, i) => "abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7) % 36]).join("");

/** Types `text` into the focused box, one key each 5 ms, while the page's thread is busy most of the time. */
async function typeOnBusyPage(text) {
  await app.script(() => {
    // 15 ms of work in every 20: a page that draws late.
    window.busyTimer = setInterval(() => {
      const until = performance.now() + 15;
      while (performance.now() < until);
    }, 20);
  });
  const keys = [...text].flatMap((key) => [
    { type: "keyDown", value: key },
    { type: "keyUp", value: key },
    { type: "pause", duration: 5 },
  ]);
  try {
    await app.session.performActions([{ type: "key", id: "keyboard", actions: keys }]);
  } finally {
    await app.script(() => clearInterval(window.busyTimer));
  }
}

/** The box's text once it has stopped changing. */
function settledValue(css) {
  return app.waitFor(
    "the typing to settle",
    (selector) =>
      new Promise((resolve) => {
        const box = document.querySelector(selector);
        const first = box.value;
        setTimeout(() => resolve(box.value === first ? { value: first } : null), 200);
      }),
    css,
  );
}

test("200 keys typed at 5 ms a key into the load path all stay, in the box and in the page's state", async () => {
  await app.click(at.loadPath);
  await typeOnBusyPage(TEXT);
  assert.equal((await settledValue(at.loadPath)).value, TEXT);
  // Drawn again from the page's own state: the text is there too.
  await app.click(at.tab.raw);
  await app.click(at.tab.wizard);
  assert.equal(await app.script((css) => document.querySelector(css).value, at.loadPath), TEXT);
});

test("200 keys typed at 5 ms a key into an entry's note all reach the return", async () => {
  await app.click(at.tab.fields);
  // The wages list: a new entry, whose note takes the keys.
  await app.waitFor("the wages card", () => {
    const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label")?.textContent === "L1a");
    card?.scrollIntoView({ block: "center" });
    if (card && !window.entryAdded) {
      card.querySelector(".entry-list__add").click();
      window.entryAdded = true;
    }
    const values = card?.querySelectorAll(".entry-row__value") ?? [];
    if (values.length === 0) return null;
    values[values.length - 1].focus();
    return document.activeElement === values[values.length - 1];
  });
  // An amount first: an entry without one is not written to the return.
  await app.session.performActions([{ type: "key", id: "keyboard", actions: [..."1000"].flatMap((k) => [{ type: "keyDown", value: k }, { type: "keyUp", value: k }]) }]);
  await app.waitFor("the note box", () => {
    const note = document.activeElement.closest(".entry-row")?.querySelector(".entry-row__note");
    note?.focus();
    return note && document.activeElement === note;
  });
  await typeOnBusyPage(TEXT);
  const focused = () =>
    new Promise((resolve) => {
      const first = document.activeElement.value;
      setTimeout(() => resolve(document.activeElement.value === first ? first : null), 200);
    });
  assert.equal(await app.waitFor("the note to settle", focused), TEXT);
  await banner(app);
  await app.click(at.tab.raw);
  assert.ok((await rawText(app)).includes(TEXT), "the whole note is in the return's text");
});
