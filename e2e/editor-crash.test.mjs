// When the page's process ends unexpectedly, the window loads the page again (which offers back the
// unsaved text the host kept) instead of staying blank.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { fieldControl, startEditor, typeInto, at } from "./editor-page.mjs";
import { delay, until } from "./lib/processes.mjs";

let app;
before(async () => (app = await startEditor()));
after(() => app?.stop());

// The web content processes the program started (the automation build among its descendants).
async function webProcessesOf(pid) {
  const parents = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    if (fields.length > 1) parents.set(Number(entry), { parent: Number(fields[1]), name });
  }
  const descends = (p) => {
    for (let at = p, steps = 0; at > 1 && steps < 50; at = parents.get(at)?.parent ?? 0, steps++) if (at === pid) return true;
    return false;
  };
  return [...parents].filter(([p, { name }]) => name.startsWith("WebKitWebProces") && descends(p)).map(([p]) => p);
}

// WebDriver ends its session when the page's process ends, so what the page shows afterwards is
// out of its reach: the flow checks that the program outlives the crash and loads its page again in
// a new web process; the question and the restored text are the page's tests' (changedOnDisk).
test("a crashed web process is replaced and the program goes on", async () => {
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await until("the title to show unsaved work", async () => (await app.windowTitles()).some((t) => t.startsWith("\u2022 ")));

  const pid = Number((await readFile(join(app.run, "pid"), "utf8")).trim());
  const crashed = await until("the web process", () => webProcessesOf(pid).then((list) => (list.length ? list : null)));
  for (const p of crashed) process.kill(p, "SIGKILL");

  const replacement = await until(
    "a new web process for the page loaded again",
    () => webProcessesOf(pid).then((list) => (list.some((p) => !crashed.includes(p)) ? list : null)),
    60000,
  );
  assert.ok(replacement.length > 0);
  // The page that held the changes is gone: the title no longer claims unsaved work, and the window stays.
  await until("the title without the unsaved mark", async () => (await app.windowTitles()).includes("Velltax"));
  await delay(1000);
  assert.equal(existsSync(join(app.run, "status")), false);
});
