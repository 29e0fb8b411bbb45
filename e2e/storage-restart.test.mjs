// The web view keeps local storage in the user's data folder, so it survives a restart.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";

import { makeHome, removeHome, startApp } from "./lib/app.mjs";

let home;
let app;
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

test("a value stored before the window closes is there after a restart", async () => {
  home = await makeHome();
  app = await startApp({ home });
  await app.script(() => localStorage.setItem("velltax.e2e.v1", JSON.stringify({ kept: "yes ✓" })));
  // Closed right after writing: nothing may be lost on the way out.
  assert.equal(await app.closeWindow(), 0);
  await app.stop();
  assert.ok(existsSync(join(home, ".local/share/org.velltax.Velltax")), "the data folder is the user's data folder + the identifier");

  app = await startApp({ home });
  assert.deepEqual(await app.script(() => JSON.parse(localStorage.getItem("velltax.e2e.v1"))), { kept: "yes ✓" });
});
