// Each form reopens its own file after a restart, and a blank form never points "Save file" at another form's return.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { at, banner, chooseForm, fieldControl, rawText, runCommand, startEditor, typeInto } from "./editor-page.mjs";

let home;
let app;
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

const page = async () => ({
  raw: await rawText(app),
  ...(await app.script(
    (savePath, saveFile, form) => ({
      savePath: document.querySelector(savePath).value,
      saveDisabled: document.querySelector(saveFile).disabled,
      form: document.querySelector(form).value,
    }),
    at.savePath, at.saveFile, at.form,
  )),
});

test("save US 1040 to my1040.txt, choose California 540, restart: the file is untouched and reopens for US 1040", async () => {
  home = await makeHome();
  app = await startEditor({ home });
  const path = join(home, "my1040.txt");
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "Your First Name"), "Ada");
  await app.type(at.savePath, path);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${path}.` });
  const saved = await readFile(path);

  await chooseForm(app, "ca-540");
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded California 540 template." });
  assert.equal(await app.script(() => document.querySelector("[role=alertdialog]")), null);
  await app.click(at.tab.raw);
  assert.deepEqual({ ...(await page()), raw: undefined }, { raw: undefined, savePath: "", saveDisabled: true, form: "ca-540" });
  assert.equal(await app.closeWindow(), 0);
  await app.stop();

  app = await startEditor({ home });
  assert.deepEqual(await banner(app), { kind: "notice", text: "Loaded California 540 template." });
  await app.click(at.tab.raw);
  assert.deepEqual({ ...(await page()), raw: undefined }, { raw: undefined, savePath: "", saveDisabled: true, form: "ca-540" });

  await chooseForm(app, "us-1040");
  assert.deepEqual(await banner(app), { kind: "notice", text: `Opened ${path}.` });
  const reopened = await page();
  assert.deepEqual({ ...reopened, raw: Buffer.from(reopened.raw) }, { raw: saved, savePath: path, saveDisabled: false, form: "us-1040" });
  assert.deepEqual(await readFile(path), saved);
  assert.equal(
    await app.script(() => localStorage.getItem("velltax.formFiles.v1")),
    JSON.stringify({ "us-1040": path }),
  );
});
