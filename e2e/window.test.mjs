// The window opens at its configured size and shows the page from the embedded assets.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp } from "./lib/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("the window's inner size is 1280 x 860", async () => {
  assert.deepEqual(await app.script(() => [window.innerWidth, window.innerHeight]), [1280, 860]);
});

test("the page is the embedded document, its script and its stylesheet", async () => {
  const page = await app.script(() => ({
    url: location.href,
    title: document.title,
    lang: document.documentElement.lang,
    charset: document.characterSet,
    contentType: document.contentType,
    viewport: document.querySelector('meta[name="viewport"]')?.content,
    rootIsThere: document.getElementById("root") !== null,
    scriptRan: document.getElementById("root")?.childElementCount > 0,
    moduleScripts: [...document.scripts].map((s) => [s.type, new URL(s.src).pathname.startsWith("/assets/")]),
    // The first view's own stylesheet may have come beside the main one.
    sheets: [...new Set([...document.styleSheets].map((s) => [new URL(s.href).pathname.startsWith("/assets/"), s.cssRules.length > 0].join()))],
  }));
  assert.deepEqual(page, {
    url: "velltax://app/index.html",
    title: "Velltax",
    lang: "en",
    charset: "UTF-8",
    contentType: "text/html",
    viewport: "width=device-width, initial-scale=1.0",
    rootIsThere: true,
    scriptRan: true,
    moduleScripts: [["module", true]],
    sheets: ["true,true"],
  });
  await app.screenshot("window-opens");
});

test("the window cannot be made smaller than 960 x 680 and grows freely", async () => {
  await app.resize(800, 600);
  await app.waitFor("the minimum size", () => window.innerWidth === 960 && window.innerHeight === 680);
  await app.resize(1500, 1000);
  await app.waitFor("the larger size", () => window.innerWidth === 1500 && window.innerHeight === 1000);
});

test("closing the window ends the program with status 0 and nothing on standard error", async () => {
  assert.equal(await app.closeWindow(), 0);
  assert.equal(await app.stderr(), "");
});
