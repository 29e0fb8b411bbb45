// A close that the page does not take (its script hangs) is asked by the program itself, in a
// window of its own: the close button never does nothing.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { at, fieldControl, startEditor, typeInto } from "./editor-page.mjs";
import { until } from "./lib/processes.mjs";

let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

test("a hung page's close is asked natively", async () => {
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await until("the title to show unsaved work", async () => (await app.windowTitles()).some((t) => t.startsWith("\u2022 ")));

  // The page's script hangs as the close reaches it, before it can take it.
  await app.script(() => window.addEventListener("velltax-close-requested", () => { for (;;); }, { capture: true }));
  await app.pressCloseButton();
  await until("the program's own question", async () => (await app.windowTitles()).includes("Not responding \u2014 Velltax"));
  assert.equal(existsSync(join(app.run, "status")), false);
});
