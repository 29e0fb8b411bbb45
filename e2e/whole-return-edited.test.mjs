// "Compute all" reads each form's text as it starts and each run saves that text before it
// computes: a form another program edits while an earlier form computes must not be written
// over with what the chain read. A made-up copy whose federal solver waits for the test's word
// gives the test the moment to edit the state form, as a user's other program would.
import assert from "node:assert/strict";
import { access, chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";
import { at, clickButtonIn, rawText, returnOutcome, runCommand, startEditor } from "./editor-page.mjs";

const US_TEMPLATE = "Title:  US Federal 1040 Tax Form - 2025\nL1a\t\t;\t{ Wages }\n";
const CA_TEMPLATE = "Title:  CA State Tax Form 540 - 2025\nFederalReturn:\t\t{ File-name of the federal return output file }\nL71\t\t;\n";

// Says it started, then waits until the test says go (or a minute), then writes its output.
const US_SOLVER = `#!/bin/sh
dir=$(dirname "$1")
: > "$dir/started"
i=0
while [ ! -e "$dir/go" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
printf 'L11 = 50000.00\\nL35a = 100.00\\n' > "\${1%.*}_out.txt"
`;
const CA_SOLVER = `#!/bin/sh
printf 'L115 = 1.00\\n' > "\${1%.*}_out.txt"
`;

let home;
let app;
let ots;
let folder;

before(async () => {
  home = await makeHome();
  ots = join(home, "OpenTaxSolver2025_slow");
  folder = join(home, "taxes");
  for (const [path, text] of [
    ["tax_form_files/US_1040/US_1040_template.txt", US_TEMPLATE],
    ["tax_form_files/CA_540/CA_540_2025_template.txt", CA_TEMPLATE],
    ["bin/taxsolve_US_1040_2025", US_SOLVER],
    ["bin/taxsolve_CA_540_2025", CA_SOLVER],
  ]) {
    await mkdir(join(ots, path, ".."), { recursive: true });
    await writeFile(join(ots, path), text);
  }
  await chmod(join(ots, "bin/taxsolve_US_1040_2025"), 0o755);
  await chmod(join(ots, "bin/taxsolve_CA_540_2025"), 0o755);
  await mkdir(folder);
  await writeFile(join(folder, "US_1040.txt"), US_TEMPLATE.replace("L1a\t\t;", "L1a\t50000\t;"));
  await writeFile(join(folder, "CA_540.txt"), CA_TEMPLATE.replace("FederalReturn:\t", `FederalReturn:\t${join(folder, "US_1040_out.txt")}`).replace("L71\t\t;", "L71\t3000\t;"));
  app = await startEditor({ home });
});
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

const exists = (path) => access(path).then(() => true, () => false);

test("a form another program edits while Compute all runs is not written over: the user is asked, and Cancel keeps the edit", async () => {
  await app.click(at.tab.raw);
  await app.type(at.folder, `${ots}\uE007`);
  await until("the made-up copy's template", async () => (await rawText(app)) === US_TEMPLATE);
  await app.type(at.loadPath, join(folder, "US_1040.txt"));
  assert.deepEqual(await runCommand(app, at.loadFile), { kind: "notice", text: `Loaded ${join(folder, "US_1040.txt")}.` });

  await app.click(at.tab.return);
  await app.waitFor("the Return view's forms", () => document.querySelectorAll(".return-forms tbody tr").length === 2 || null);
  await clickButtonIn(app, ".return-view", "Compute all");
  // The chain has read both forms; the federal form computes. Another program edits the state form.
  await until("the federal solver to start", () => exists(join(folder, "started")));
  const theirs = (await readFile(join(folder, "CA_540.txt"), "utf8")).replace("L71\t3000\t;", "L71\t3500\t;  { typed in another editor }");
  await writeFile(join(folder, "CA_540.txt"), theirs);
  await writeFile(join(folder, "go"), "");

  const question = await app.waitFor("the question about the state form", () => document.querySelector("[role=alertdialog]")?.textContent || null);
  assert.equal(question, "CA_540.txt was changed by another program since you opened it.ReloadOverwriteCancel");
  await app.click('[role=alertdialog] [data-choice="cancel"]');
  await returnOutcome(app, "CA_540.txt was changed by another program and was left as it is. The forms after it were not computed.");
  assert.equal(await readFile(join(folder, "CA_540.txt"), "utf8"), theirs);
  assert.equal(await exists(join(folder, "CA_540_out.txt")), false);
  assert.match(await readFile(join(folder, "US_1040_out.txt"), "utf8"), /^L35a = 100\.00$/m);
});
