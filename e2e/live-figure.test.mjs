// The open form's figure follows the typing: a saved US 1040 with an OpenTaxSolver copy made
// by the test, whose solver prints a refund line (the tax withheld less a tenth of the wages).
// Typing a wage shows the refund as it would be now, not yet saved, with the change since the
// saved run, and the user's file is not touched; a wage the solver refuses greys the figure
// with the solver's reason.
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { makeHome, removeHome } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";
import { at, fieldControl, rawText, runCommand, startEditor, typeInto } from "./editor-page.mjs";

const TEMPLATE = [
  "Title:  US Federal 1040 Tax Form - 2025",
  "",
  "L1a\t\t;\t{ Wages, box 1 }",
  "L25a\t\t;\t{ Federal income tax withheld }",
  "",
].join("\n");

// Sums each line's amounts; a word that is not a number fails the run as the solvers do.
const SOLVER = `#!/bin/sh
out="\${1%.*}_out.txt"
awk '
  /^(L1a|L25a)[ \t]/ { line = $0; sub(/;.*/, "", line); n = split(line, w); for (i = 2; i <= n; i++) { if (w[i] !~ /^[0-9.]+$/) { print "Bad float \\x27" w[i] "\\x27, reading " w[1]; bad = 1; exit 1 } s[w[1]] += w[i] } }
  END { if (bad) exit 1; r = s["L25a"] - s["L1a"] / 10; if (r >= 0) { printf "L34 = %.2f\\nL35a = %.2f\\nL37 = 0.00\\n", r, r } else { printf "L34 = 0.00\\nL35a = 0.00\\nL37 = %.2f\\n", -r } }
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

/** The live figure's words and its hover text once its words match `pattern`. */
const liveFigure = (pattern) =>
  app.waitFor(
    `the live figure to read ${pattern}`,
    (source) => {
      const shown = document.querySelector(".workspace-header .live-figure");
      if (!shown || !new RegExp(source).test(shown.textContent)) return null;
      return { text: shown.textContent, failed: shown.classList.contains("live-figure--failed"), reason: shown.title };
    },
    pattern.source,
  );

test("typing a wage shows the refund it gives before saving, and a refused wage greys it with the reason", async () => {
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
  const failed = await liveFigure(/Refund 3,000\.00 not yet saved$/);
  assert.deepEqual([failed.failed, failed.reason], [true, "Bad float '20000x', reading L1a"]);
});
