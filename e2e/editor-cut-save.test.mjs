// A save cut short in the middle (Velltax killed while it wrote a file in place) is finished when
// the file is next opened, at the next start, and the user is told so.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { readFile, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { at, banner, runCommand, startEditor } from "./editor-page.mjs";

// A save's journal as the host writes it: what it is for, then the text with its FNV-1a checksum.
function journalBytes(name, dev, ino, text) {
  let h = 14695981039346656037n;
  for (const b of Buffer.from(text)) h = ((h ^ BigInt(b)) * 1099511628211n) & 0xffffffffffffffffn;
  const head = `velltax journal 2\nfile ${dev} ${ino}\nbefore 0\nname ${Buffer.byteLength(name)}\n${name}\n`;
  return `${head}text ${Buffer.byteLength(text)} ${h.toString(16).padStart(16, "0")}\n${text}`;
}

let home;
let app;
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

test("the next start finishes a save cut short and says so", async () => {
  home = await makeHome();
  const path = join(home, "return.txt");
  const saved = "{ --- Mine --- }\nL1  12 ;\nL2  7 ;\n";
  await writeFile(path, saved);
  app = await startEditor({ home });
  await app.type(at.loadPath, path);
  assert.equal((await runCommand(app, at.loadFile)).kind, "notice");
  assert.equal(await app.closeWindow(), 0);
  await app.stop();

  // What a save killed half way through its in-place write leaves: beside the file, the journal
  // holding the whole new text and what it is for, then the file cut short.
  const whole = "{ --- Mine --- }\nL1  40 ;\nL2  9 ;\n";
  const journal = join(home, ".return.txt.velltax-journal");
  const { dev, ino } = await stat(path, { bigint: true });
  await writeFile(journal, journalBytes("return.txt", dev, ino, whole), { mode: 0o600 });
  await writeFile(path, whole.slice(0, 20));

  app = await startEditor({ home });
  assert.deepEqual(await banner(app), {
    kind: "notice",
    text: `Opened ${path}. The last save of ${path} was cut short; Velltax has now finished it.`,
  });
  assert.equal(await readFile(path, "utf8"), whole);
  assert.equal(existsSync(journal), false);
});
