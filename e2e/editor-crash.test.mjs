// When the page's process ends unexpectedly, the window loads the page again, which offers back the
// unsaved text the host kept, instead of staying blank.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { fieldControl, startEditor, typeInto, at } from "./editor-page.mjs";
import { until } from "./lib/processes.mjs";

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

// WebDriver deletes its session when the page's process ends; a second session attached to the
// running program then sees the page loaded again, its question, and the text brought back.
test("a crashed web process is replaced and the window comes back with the unsaved text", async () => {
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await until("the title to show unsaved work", async () => (await app.windowTitles()).some((t) => t.startsWith("\u2022 ")));
  // The page hands the text over a moment after the typing: a page timer set now fires after that
  // one, and a command sent then is answered after the host took the text.
  await app.asyncScript(() => new Promise((resolve) => setTimeout(resolve, 600)));
  await app.invoke("run_status", {});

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
  assert.equal(existsSync(join(app.run, "status")), false);

  await app.reattach();
  const asked = await app.waitFor("the question", () => document.querySelector("[role=alertdialog]")?.textContent);
  assert.equal(asked, "Velltax closed unexpectedly; your unsaved text was kept. Restore it?RestoreDiscard");
  await app.click('[role=alertdialog] [data-choice="restore"]');
  await app.waitFor("the question to close", () => document.querySelector("[role=alertdialog]") === null);
  const restored = await app.waitFor("the fields view", (label) => {
    const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === label);
    return card && { value: card.querySelector("input").value, notice: document.querySelector(".status-banner")?.textContent };
  }, "Your First Name");
  assert.deepEqual(restored, { value: "Ada", notice: "Restored your unsaved text." });
  await until("the title to show unsaved work again", async () => (await app.windowTitles()).some((t) => t.startsWith("\u2022 ")));
});
