// Without a graphical display the shipped program stops at start-up with status 101.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

import { homeEnvironment, makeHome, removeHome, shippedBinary } from "./lib/app.mjs";

test("no display: a message on standard error and exit status 101", async () => {
  const home = await makeHome();
  try {
    const env = await homeEnvironment(home);
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(shippedBinary, [], { env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /display/);
    assert.equal(run.stdout, "");
  } finally {
    await removeHome(home);
  }
});
