// Row 2: the page's template model per keystroke, in Node, on generated templates.
// One keystroke is what the editor does when a field changes: rewriteField, then parseTemplate
// of the new text, filterFields with the (empty) search text and groupBySection.
// Baseline: splitting the same text into lines and running the line pattern over every line.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { median, ms, ratio, times } from "../lib/stats.mjs";
import { templateOfLines } from "../lib/templates.mjs";

const LINE_PATTERN = /^(\s*)([A-Za-z][^\s{;]*)([ \t]*)(.*)$/;

/**
 * The page's model module, and the editor's field list when the page has one, bundled for
 * plain Node by the bundler the page's own build uses.
 */
async function loadModules({ projectRoot, workDir }) {
  const src = join(projectRoot, "page/src");
  const out = join(workDir, "page-modules");
  const rolldown = join(projectRoot, "page/node_modules/.bin/rolldown");
  if (!existsSync(rolldown)) throw new Error("page/node_modules is missing: run make page first");
  const fieldList = join(src, "ui/fieldList.ts");
  mkdirSync(out, { recursive: true });
  const entry = join(out, "entry.ts");
  writeFileSync(
    entry,
    [
      `export * from ${JSON.stringify(join(src, "model/template.ts"))};`,
      ...(existsSync(fieldList) ? [`export { FieldList } from ${JSON.stringify(fieldList)};`] : []),
      "",
    ].join("\n"),
  );
  const bundle = join(out, "page-modules.mjs");
  execFileSync(rolldown, [entry, "--format", "esm", "--platform", "node", "--file", bundle], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  const modules = await import(pathToFileURL(bundle).href + `?t=${Date.now()}`);
  return { model: modules, fieldList: modules.FieldList ? modules : null };
}

// A free-text field halfway down, as a user would be typing somewhere in the middle.
function middleField(model, fields) {
  const middle = Math.floor(fields.length / 2);
  const index = fields.findIndex((field, i) => i >= middle && model.fieldOptions(field) === null);
  return index >= 0 ? index : middle;
}

// The reading with where its key lines start, for rewriteField to find the line at once.
function readerOf(model) {
  return model.readTemplate ?? ((text) => ({ fields: model.parseTemplate(text), lineStarts: undefined }));
}

function keystrokeRunner(model, text) {
  const { rewriteField, filterFields, groupBySection } = model;
  const read = readerOf(model);
  let current = text;
  let reading = read(current);
  const index = middleField(model, reading.fields);
  let typed = "";
  let sink = 0;
  return () => {
    typed = typed.length >= 8 ? "1" : typed + ((typed.length * 7) % 10);
    current = rewriteField(current, reading.fields[index], typed, reading.lineStarts);
    reading = read(current);
    const groups = groupBySection(filterFields(reading.fields, ""));
    sink += groups.length;
    return sink;
  };
}

function baselineRunner(text) {
  let sink = 0;
  return () => {
    for (const line of text.split("\n")) if (LINE_PATTERN.exec(line) !== null) sink++;
    return sink;
  };
}

/** Milliseconds per call: rounds of a fixed number of calls, the two in turn; medians. */
function measurePair(velltax, baseline, rounds) {
  // Warm up the compiler on both, then size a round to about 20 ms of Velltax work.
  let start = performance.now();
  let calls = 0;
  while (performance.now() - start < 1000) {
    velltax();
    baseline();
    calls++;
  }
  start = performance.now();
  for (let i = 0; i < 20; i++) velltax();
  const per = Math.max(1, Math.round(20 / ((performance.now() - start) / 20)));
  const timesV = [];
  const timesB = [];
  const timed = (fn) => {
    const t0 = performance.now();
    for (let i = 0; i < per; i++) fn();
    return (performance.now() - t0) / per;
  };
  for (let r = 0; r < rounds; r++) {
    if (r % 2 === 0) {
      timesV.push(timed(velltax));
      timesB.push(timed(baseline));
    } else {
      timesB.push(timed(baseline));
      timesV.push(timed(velltax));
    }
  }
  return { velltax: median(timesV), baseline: median(timesB), callsPerRound: per };
}

// The two halves of a keystroke on their own, for the notes: reading (parse, filter, group)
// and the rewrite of one line.
function readingRunner(model, text) {
  let sink = 0;
  return () => {
    sink += model.groupBySection(model.filterFields(model.parseTemplate(text), "")).length;
    return sink;
  };
}

// Each rewrite works on the text the one before gave, as in a typing session; the field stays
// valid, since only its value changes.
function rewriteRunner(model, text) {
  const fields = model.parseTemplate(text);
  const field = fields[middleField(model, fields)];
  let current = text;
  let n = 0;
  return () => {
    current = model.rewriteField(current, field, String(n++ % 1000));
    return current.length;
  };
}

// What the editor itself does on a keystroke in a field: rewriteField, then its field list
// patched for the one line, filtered and grouped.
function editorRunner(model, fieldListModule, text) {
  const list = new fieldListModule.FieldList();
  let current = text;
  let fields = list.of(current);
  const index = middleField(model, fields);
  let typed = "";
  let sink = 0;
  return () => {
    typed = typed.length >= 8 ? "1" : typed + ((typed.length * 7) % 10);
    const field = fields[index];
    const next = model.rewriteField(current, field, typed);
    list.edited(current, next, field, typed);
    current = next;
    fields = list.of(current);
    sink += model.groupBySection(model.filterFields(fields, "")).length;
    return sink;
  };
}

export async function templateModelRows(context) {
  const { model, fieldList } = await loadModules(context);
  const rows = [];
  const notes = [];
  for (const [lines, limitMs] of [
    [500, 0.5],
    [10000, 10],
  ]) {
    const text = templateOfLines(lines);
    const fieldCount = model.parseTemplate(text).length;
    const result = measurePair(keystrokeRunner(model, text), baselineRunner(text), 41);
    const r = ratio(result.velltax, result.baseline);
    rows.push({
      id: "2",
      figure: `template model per keystroke, ${lines.toLocaleString("en-US")} lines (${fieldCount.toLocaleString("en-US")} fields)`,
      value: ms(result.velltax),
      baseline: `${ms(result.baseline)} (split + line pattern)`,
      ratio: r,
      target: `≤ ${limitMs} ms and ≤ 3 ×`,
      met: result.velltax <= limitMs && r <= 3,
    });
    const parts = measurePair(readingRunner(model, text), rewriteRunner(model, text), 15);
    let editor = "";
    if (fieldList) {
      const own = measurePair(editorRunner(model, fieldList, text), baselineRunner(text), 15);
      editor = `; the editor's own keystroke (rewriteField, its field list patched for the one line, filterFields, groupBySection) ${ms(own.velltax)}, ${times(ratio(own.velltax, own.baseline))} the baseline`;
    }
    notes.push(
      `Template model, ${lines.toLocaleString("en-US")} lines: reading alone (parseTemplate, filterFields, groupBySection) ${ms(parts.velltax)}, rewriteField alone ${ms(parts.baseline)}${editor}.`,
    );
  }
  notes.push(
    `Template model: Node ${process.version}, the page's modules bundled by rolldown; an empty search text, as while typing in a field.`,
  );
  return { rows, notes };
}
