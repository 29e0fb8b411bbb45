// Only the three files of the asset table are served; any other path gets no page file.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp } from "./lib/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("a request for a path outside the table fails instead of answering with the page", async () => {
  const answers = await app.asyncScript(async () => {
    const tableFiles = [
      "/index.html",
      ...[...document.scripts].map((s) => new URL(s.src).pathname),
      ...[...document.styleSheets].map((s) => new URL(s.href).pathname),
    ];
    const others = ["/", "/missing.html", "/assets/missing.js", "/index.html/", "/INDEX.HTML", "/assets/"];
    const fetchOne = (path) =>
      fetch(path).then(
        async (response) => [path, response.status, (await response.text()).length > 0],
        () => [path, "failed"],
      );
    return { table: await Promise.all(tableFiles.map(fetchOne)), others: await Promise.all(others.map(fetchOne)) };
  });
  for (const [path, status, hasBody] of answers.value.table) assert.deepEqual([status, hasBody], [200, true], path);
  for (const [path, status] of answers.value.others) assert.equal(status, "failed", path);
});

test("a script the table does not hold does not load", async () => {
  const loaded = await app.asyncScript(
    () =>
      new Promise((resolve) => {
        const script = document.createElement("script");
        script.type = "module";
        script.src = "/assets/not-in-the-table.js";
        script.onload = () => resolve("loaded");
        script.onerror = () => resolve("error");
        document.head.append(script);
      }),
  );
  assert.equal(loaded.value, "error");
});
