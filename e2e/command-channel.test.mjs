// The page's real command client reaches the host's one handler and gets failures back as plain text.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp } from "./lib/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("failures come back as plain strings with the exact texts", async () => {
  const cases = [
    ["Read_Template", {}, "Command Read_Template not found"],
    [
      "read_template",
      { otsRoot: "__bundled__" },
      "invalid args `templatePath` for command `read_template`: command read_template missing required key templatePath",
    ],
    ["run_solver", {}, "invalid args `otsRoot` for command `run_solver`: command run_solver missing required key otsRoot"],
  ];
  for (const [command, args, text] of cases) {
    assert.deepEqual(await app.invoke(command, args), { rejected: text, type: "string" }, command);
  }
});

test("a message that is not a command is refused with a text and runs nothing", async () => {
  const replies = await app.asyncScript(async () => {
    const channel = window.webkit.messageHandlers.velltax;
    return Promise.all([channel.postMessage({ command: "read_template" }), channel.postMessage("[1, 2]")]);
  });
  for (const reply of replies.value) {
    const envelope = JSON.parse(reply);
    assert.equal(envelope.ok, false);
    assert.match(envelope.error, /^Malformed command message/);
    assert.equal(envelope.code, "invalid");
  }
});

test("a failure carries a stable code beside its exact text", async () => {
  const path = "/nonexistent-velltax-folder/none.txt";
  const reply = await app.asyncScript(
    (path) => window.webkit.messageHandlers.velltax.postMessage(JSON.stringify({ command: "read_text_file", args: { path } })),
    path,
  );
  assert.deepEqual(JSON.parse(reply.value), {
    ok: false,
    error: `Could not read file ${path}: No such file or directory (os error 2)`,
    code: "not_found",
  });
});
