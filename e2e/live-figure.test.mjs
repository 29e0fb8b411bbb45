// The open form's figure follows the typing: a saved US 1040 with an OpenTaxSolver copy made
// by the test, whose solver prints a refund line (the tax withheld less a tenth of the wages,
// less a fifth of the gains of a trades spreadsheet the return names). Typing a wage shows the
// refund as it would be now, not yet saved, with the change since the saved run, and the user's
// file is not touched; a wage the solver refuses shows the solver's reason in the figure's
// place. A spreadsheet named relative to the return's folder is read by the live run as by
// Compute tax; one the solver cannot open is a failure though the solver, as the real ones
// do, writes an ERROR line and exits 0.
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";
import { at, fieldControl, rawText, runCommand, startEditor, typeAtRawEnd, typeInto } from "./editor-page.mjs";

const TEMPLATE = [
  "Title:  US Federal 1040 Tax Form - 2025",
  "",
  "L1a\t\t;\t{ Wages, box 1 }",
  "L25a\t\t;\t{ Federal income tax withheld }",
  "",
].join("\n");

// Sums each line's amounts; a word that is not a number fails the run as the solvers do. The
// spreadsheet is opened as named, from the folder the solver runs in.
const SOLVER = `#!/bin/sh
out="\${1%.*}_out.txt"
awk '
  /^(L1a|L25a)[ \t]/ { line = $0; sub(/;.*/, "", line); n = split(line, w); for (i = 2; i <= n; i++) { if (w[i] !~ /^[0-9.]+$/) { print "Bad float \\x27" w[i] "\\x27, reading " w[1]; bad = 1; exit 1 } s[w[1]] += w[i] } }
  /^f8949_spreadsheet-A\\/D:/ { sheet = $2 }
  END {
    if (bad) exit 1
    gains = 0
    if (sheet != "") {
      rows = 0
      while ((got = (getline row < sheet)) > 0) { if (rows++ > 0) { split(row, c, ","); gains += c[4] - c[5] } }
      if (got < 0) print "ERROR: Could not open f8949 spreadsheet file \\x27" sheet "\\x27 for reading."
    }
    r = s["L25a"] - s["L1a"] / 10 - gains / 5; if (r >= 0) { printf "L34 = %.2f\\nL35a = %.2f\\nL37 = 0.00\\n", r, r } else { printf "L34 = 0.00\\nL35a = 0.00\\nL37 = %.2f\\n", -r } }
' "$1" > "$out.tmp" || { cat "$out.tmp"; rm -f "$out.tmp"; exit 1; }
mv "$out.tmp" "$out"
`;

let home;
let app;
let ots;
let file;

before(async () => {
  home = await makeHome();
  ots = join(home, "OpenTaxSolver2025_live");
  for (const [path, text] of [
    ["tax_form_files/US_1040/US_1040_template.txt", TEMPLATE],
    ["bin/taxsolve_US_1040_2025", SOLVER],
  ]) {
    await mkdir(join(ots, path, ".."), { recursive: true });
    await writeFile(join(ots, path), text);
  }
  await chmod(join(ots, "bin/taxsolve_US_1040_2025"), 0o755);
  await mkdir(join(home, "taxes"));
  file = join(home, "taxes", "US_1040.txt");
  app = await startEditor({ home });
});
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

/** The live figure's words, whether it shows a failure, and its button, once its words match `pattern`. */
const liveFigure = (pattern) =>
  app.waitFor(
    `the live figure to read ${pattern}`,
    (source) => {
      const shown = document.querySelector(".workspace-header .live-figure");
      if (!shown || !new RegExp(source).test(shown.textContent)) return null;
      return {
        text: shown.textContent,
        failed: shown.classList.contains("live-figure--failed"),
        button: shown.querySelector("button")?.textContent ?? "",
      };
    },
    pattern.source,
  );

test("typing a wage shows the refund it gives before saving, and a refused wage shows the reason in its place", async () => {
  await app.click(at.tab.raw);
  await app.type(at.folder, `${ots}\uE007`);
  await until("the made-up copy's template", async () => (await rawText(app)) === TEMPLATE);
  await app.type(at.savePath, file);
  assert.deepEqual(await runCommand(app, at.saveFile), { kind: "notice", text: `Saved ${file}.` });

  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L25a"), "5000");
  await liveFigure(/Refund 5,000\.00/);
  // A saved run: the next figures are told against it.
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  const saved = await readFile(file, "utf8");

  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L1a"), "20000");
  const shown = await liveFigure(/Refund 3,000\.00/);
  assert.equal(shown.text, "Refund 3,000.00 not yet saved, −2,000.00 since the last saved run");
  assert.equal(shown.failed, false);
  // Computed on a scratch copy: the return's file and its output are as the saved run left them.
  assert.equal(await readFile(file, "utf8"), saved);
  assert.match(await readFile(join(home, "taxes", "US_1040_out.txt"), "utf8"), /^L35a = 5000\.00$/m);

  await typeInto(app, await fieldControl(app, "L1a"), "x");
  // The reason in the figure's place, never the figure of the text before.
  const failed = await liveFigure(/^Not computed/);
  assert.deepEqual(failed, { text: "Not computed: Bad float '20000x', reading L1aGo to field", failed: true, button: "Go to field" });
});

test("a spreadsheet named relative to the return gives the live figure Compute tax gives; one that cannot be opened gives no figure", async () => {
  const folder = join(home, "trades-return");
  await mkdir(folder);
  await writeFile(join(folder, "trades.csv"), "Description,Date_Acquired,Date_Sold,Proceeds,Cost\nABC,1-2-25,2-10-25,30000,10000\n");
  const path = join(folder, "US_1040.txt");
  // Named as "Import trades" names it: relative to the return's folder. The line comes last, so that typing at the end changes it.
  await writeFile(path, TEMPLATE.replace("L1a\t\t;", "L1a\t20000\t;").replace("L25a\t\t;", "L25a\t5000\t;") + "f8949_spreadsheet-A/D:\ttrades.csv");
  // The first test's edits are saved, so that the load asks nothing.
  assert.equal((await runCommand(app, at.saveFile)).kind, "notice");
  await app.type(at.loadPath, path);
  assert.deepEqual(await runCommand(app, at.loadFile), { kind: "notice", text: `Loaded ${path}.` });

  await typeInto(app, await fieldControl(app, "L1a"), "0");
  // 5,000 withheld less a tenth of 200,000 and a fifth of the 20,000 gain: without the trades it would read 15,000.00.
  const live = await liveFigure(/Amount owed/);
  assert.equal(live.failed, false);
  assert.match(live.text, /^Amount owed 19,000\.00 not yet saved/);
  assert.deepEqual(await runCommand(app, at.computeTax), { kind: "notice", text: "Solver completed." });
  assert.match(await readFile(join(folder, "US_1040_out.txt"), "utf8"), /^L37 = 19000\.00$/m);

  await app.click(at.tab.raw);
  await typeAtRawEnd(app, "x");
  const failed = await liveFigure(/^Not computed/);
  assert.equal(failed.failed, true);
  assert.equal(failed.text, `Not computed: ERROR: Could not open f8949 spreadsheet file '${join(folder, "trades.csvx")}' for reading.Go to field`);
  // The run went on the scratch copy: the return's output is still Compute tax's.
  assert.match(await readFile(join(folder, "US_1040_out.txt"), "utf8"), /^L37 = 19000\.00$/m);
});
