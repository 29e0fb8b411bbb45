// The window is the frame: at the default and the smallest window size the sidebar's buttons
// and the tabs stay in view in every view, nothing scrolls sideways and the tabs keep their
// place; each view scrolls in its own area. And the raw view keeps up with quick typing.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { readFile } from "node:fs/promises";
import { join } from "node:path";

import { at, banner, chooseForm, rawText, runCommand, screenshotAfterPaint, startEditor, typeAtRawEnd } from "./editor-page.mjs";

const VIEWS = ["wizard", "fields", "raw", "results"];

let app;
before(async () => {
  app = await startEditor();
  // The form with the longest title, which the header must show whole.
  await chooseForm(app, longest.id);
  await banner(app);
  // A result, so that the results view shows its tiles, output and console as well.
  await runCommand(app, at.computeTax);
});
after(() => app?.stop());

async function resizeTo(width, height) {
  await app.resize(width, height);
  await app.waitFor(`a ${width} x ${height} window`, (w, h) => innerWidth === w && innerHeight === h, width, height);
}

/**
 * A window manager's frame may take a few pixels of the smallest window. The window itself
 * cannot be made smaller than its minimum, so the page's frame is: the measures below are
 * taken against it.
 */
function frameTo(size) {
  const shell = document.querySelector(".app-shell");
  shell.style.width = size ? `${size[0]}px` : "";
  shell.style.height = size ? `${size[1]}px` : "";
}

/** Where the controls that must stay in view are, and how far the page itself can scroll. */
function measure() {
  const shell = document.querySelector(".app-shell");
  const frame = shell.getBoundingClientRect();
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left - frame.left, top: r.top - frame.top, right: r.right - frame.left, bottom: r.bottom - frame.top };
  };
  const sidebarButtons = [...document.querySelectorAll(".sidebar > button")];
  const title = document.querySelector(".workspace-header h2");
  return {
    fieldsLoaded: document.querySelector(".field-count")?.textContent ?? null,
    buttons: sidebarButtons.map((b) => [b.textContent.trim(), box(b)]),
    history: [...document.querySelectorAll(".history-buttons button")].map(box),
    tabs: box(document.querySelector(".tab-list")),
    tabButtons: [...document.querySelectorAll(".tab-list button")].map(box),
    // The whole title shows, on one line.
    title: [title.textContent, title.scrollWidth <= title.clientWidth, box(title)],
    pageScroll: [
      Math.max(document.scrollingElement.scrollWidth - innerWidth, shell.scrollWidth - shell.clientWidth),
      Math.max(document.scrollingElement.scrollHeight - innerHeight, shell.scrollHeight - shell.clientHeight),
    ],
    window: [frame.width, frame.height],
  };
}

const inside = ({ left, top, right, bottom }, [width, height]) => left >= 0 && top >= 0 && right <= width && bottom <= height;

// The form whose title is the longest, which the header must still show whole.
const catalogue = JSON.parse(await readFile(join(import.meta.dirname, "../page/src/model/catalogue.json"), "utf8"));
const longest = catalogue.reduce((a, b) => (b.title.length > a.title.length ? b : a));

for (const [width, height, frame] of [
  [1280, 860],
  [960, 680],
  // The smallest window, less what a window manager's frame and title bar may take.
  [960, 680, [948, 652]],
]) {
  const size = frame ? `${frame[0]} x ${frame[1]}` : `${width} x ${height}`;
  test(`at ${size} the sidebar's buttons, the title and the tabs are in view in every view, which alone scrolls`, async () => {
    await resizeTo(width, height);
    await app.script(frameTo, frame ?? null);
    let tabsAt = null;
    for (const view of VIEWS) {
      await app.click(at.tab[view]);
      const shown = await app.script(measure);
      const where = `${view} view at ${size}`;
      assert.deepEqual(
        shown.buttons.filter(([, b]) => !inside(b, shown.window)).map(([text]) => text),
        [],
        `sidebar buttons out of the window in the ${where}`,
      );
      assert.deepEqual(shown.buttons.map(([text]) => text), ["Blank template", "Load file", "Save file", "Compute tax"]);
      assert.ok(shown.tabButtons.every((b) => inside(b, shown.window)), `a tab out of the window in the ${where}`);
      assert.ok(shown.history.every((b) => inside(b, shown.window)), `undo or redo out of the window in the ${where}`);
      if (view !== "wizard") assert.equal(shown.title[0], longest.title);
      assert.ok(shown.title[1] && inside(shown.title[2], shown.window), `the title "${shown.title[0]}" is cut in the ${where}`);
      // The page itself never scrolls, sideways or down: the views scroll in their own areas.
      assert.deepEqual(shown.pageScroll, [0, 0], `the page scrolls in the ${where}`);
      tabsAt ??= shown.tabs;
      assert.deepEqual(shown.tabs, tabsAt, `the tab list moved in the ${where}`);
      await screenshotAfterPaint(app, `layout-${size.replace(" x ", "x")}-${view}`);
    }
    // A long form is loaded: far more fields than the window holds.
    await app.click(at.tab.fields);
    const fields = await app.script(() => {
      const list = document.querySelector(".section-list");
      return [document.querySelector(".field-count").textContent, list.scrollHeight > list.clientHeight];
    });
    assert.match(fields[0], /^\d{2,} fields$/);
    assert.equal(fields[1], true, "the field list scrolls in its own area");
    await app.script(frameTo, null);
  });
}

test("ten characters typed quickly into the raw view all reach the text and the saved file", async () => {
  await app.click(at.tab.raw);
  const before = await rawText(app);
  await typeAtRawEnd(app, "Q7 1234567");
  const shown = () => rawText(app);
  assert.equal(await shown(), `${before}Q7 1234567`, "the editor holds all ten characters");
  // And so does the working text: the fields view reads it, and the raw view shows it again.
  await app.click(at.tab.fields);
  await app.type(at.search, "Q7");
  assert.equal(await app.text(at.count), "1 field");
  await app.click(at.tab.raw);
  assert.equal(await shown(), `${before}Q7 1234567`);
  assert.equal((await banner(app)).kind, "notice");
  const path = join(app.home, "typed.txt");
  await app.type(at.savePath, path);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  assert.equal(await readFile(path, "utf8"), `${before}Q7 1234567`);
});

/** Every element that can be scrolled sideways: its content is wider than its box. */
function sidewaysScrolling() {
  const found = [];
  for (const element of [document.scrollingElement, ...document.querySelectorAll("*")]) {
    if (element.scrollWidth <= element.clientWidth + 1) continue;
    const overflow = getComputedStyle(element).overflowX;
    if (element === document.scrollingElement ? overflow !== "hidden" : overflow === "auto" || overflow === "scroll") {
      found.push(`${element.tagName.toLowerCase()}.${[...element.classList].join(".")} ${element.scrollWidth}/${element.clientWidth}`);
    }
  }
  return found;
}

test("at 960 x 680 no view of any form scrolls sideways, and Compute tax stays in view", async () => {
  await resizeTo(960, 680);
  for (const form of catalogue) {
    await chooseForm(app, form.id);
    await banner(app);
    for (const view of [...VIEWS, "return"]) {
      await app.click(at.tab[view]);
      await app.waitFor(`the ${view} view of ${form.id}`, (label) => document.querySelector(".tab-list .is-active")?.textContent?.toLowerCase() === label, view);
      const shown = {
        sideways: await app.script(sidewaysScrolling),
        compute: await app.script(() => {
          const compute = document.querySelector(".sidebar > button:nth-of-type(4)").getBoundingClientRect();
          return compute.bottom <= innerHeight && compute.right <= innerWidth;
        }),
      };
      assert.deepEqual(shown, { sideways: [], compute: true }, `the ${view} view of ${form.id}`);
    }
  }
});
