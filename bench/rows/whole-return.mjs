// Rows 10–12: the whole return, in the real web view through the automation build and the
// end-to-end harness, with an OpenTaxSolver folder made here: the shipped templates of five forms
// (for their titles) and, under every solver's name, one made-up solver that prints a refund line
// and reads the outputs its input names (bench/host/refund_solver.c).
//
// 10: the live figure, from the end of the typing pause to the frame that shows the new figure,
//     on the US 1040. Baseline: the same solver run through the host's channel from the page.
// 11: a keystroke's frame in the US 1040's fields while live runs go on (each keystroke a pause
//     after the last, as a live run answers) against keystrokes that come before any pause ends.
// 12: "Compute all" on five forms that read each other (the 1040 and its 8960 in a loop) against
//     running the same solvers directly, in the same order and as many rounds.
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { clickTab, installFrameTimers, loadFile, startUpLoad, waitFor } from "../lib/page.mjs";
import { mean, median, ms, ratio, times } from "../lib/stats.mjs";

const ROUNDS = 21;
// The page's clock counts whole milliseconds and a keystroke's frame takes a few: row 11 takes
// more keystrokes, so that its medians stand on more than a tick or two.
const TYPING_ROUNDS = 61;
// As the page's live figure waits (store/liveFigure.ts).
const PAUSE_MS = 300;

// The forms of the return, as the catalogue names them, and what each names.
const FORMS = [
  { file: "US_1040.txt", solver: "taxsolve_US_1040_2025", template: "US_1040/US_1040_template.txt", links: [["Form8960FileName:", "Form_8960"]] },
  { file: "Form_8960.txt", solver: "taxsolve_f8960_2025", template: "Form_8960/Form_8960_template.txt", links: [["Form1040FileName:", "US_1040"]] },
  { file: "US_1040Sched_C.txt", solver: "taxsolve_US_1040_Sched_C_2025", template: "US_1040_Sched_C/US_1040Sched_C_2025_template.txt", links: [] },
  { file: "Form_8995.txt", solver: "taxsolve_f8995_2025", template: "Form_8995/Form_8995_template.txt", links: [["FileName1040", "US_1040"], ["FileNameSchC", "US_1040Sched_C"]] },
  { file: "CA_540.txt", solver: "taxsolve_CA_540_2025", template: "CA_540/CA_540_2025_template.txt", links: [["FederalReturn:", "US_1040"]] },
];

/** The made-up OpenTaxSolver folder: the shipped templates of the five forms and the made-up solver under each name. */
function makeOtsFolder(projectRoot, benchBuildDir, ots) {
  rmSync(ots, { recursive: true, force: true });
  mkdirSync(join(ots, "bin"), { recursive: true });
  for (const form of FORMS) {
    mkdirSync(join(ots, "tax_form_files", form.template, ".."), { recursive: true });
    copyFileSync(join(projectRoot, "vendor/opentaxsolver/2025/tax_form_files", form.template), join(ots, "tax_form_files", form.template));
    copyFileSync(join(benchBuildDir, "velltax-bench-refund-solver"), join(ots, "bin", form.solver));
    chmodSync(join(ots, "bin", form.solver), 0o755);
  }
}

/** A return folder of the five forms, each naming the outputs it reads there by full path. */
function makeReturn(ots, folder) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  for (const form of FORMS) {
    const template = readFileSync(join(ots, "tax_form_files", form.template), "utf8");
    let text = template;
    if (form.file === "US_1040.txt") text = text.replace(/^L1a\b[^\n]*\n\s*;/m, "L1a\t\t50000 ;\t{ Wages }").replace(/^L25a\b[^\n]*\n\s*;/m, "L25a\t\t7000 ;\t{ Withheld }");
    for (const [key, stem] of form.links) {
      const line = `${key}\t${join(folder, `${stem}_out.txt`)}`;
      const own = new RegExp(`^${key}.*$`, "m");
      text = own.test(text) ? text.replace(own, line) : `${text.trimEnd()}\n${line}\n`;
    }
    writeFileSync(join(folder, form.file), text);
  }
}

/**
 * The same solvers run directly in the return's folder as "Compute all" runs them: each form after
 * the forms it reads, the 1040 and the 8960 again until their outputs stop changing. Milliseconds.
 */
function directRuns(ots, folder) {
  const run = (form) => {
    execFileSync(join(ots, "bin", form.solver), [form.file], { cwd: folder, stdio: "ignore" });
    return readFileSync(join(folder, form.file.replace(/\.txt$/, "_out.txt")), "utf8");
  };
  const [us, f8960, schC, f8995, ca] = FORMS;
  const t0 = performance.now();
  run(schC);
  let previous = null;
  for (let round = 0; round < 5; round++) {
    const outputs = [run(us), run(f8960)].join("\0");
    if (outputs === previous) break;
    previous = outputs;
  }
  run(f8995);
  run(ca);
  return performance.now() - t0;
}

/** Row 10 in the page: tax withheld typed, then the time from the pause's end until the new figure is drawn. */
function liveFigureInPage(rounds, pauseMs, solverName) {
  const input = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label")?.textContent === "L25c").querySelector("input");
  const shown = () => document.querySelector(".workspace-header .live-figure")?.textContent ?? "";
  const changed = (before) =>
    new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (shown() === before) return;
        observer.disconnect();
        resolve(window.velltaxBenchDrawn());
      });
      observer.observe(document.querySelector(".workspace-header"), { subtree: true, childList: true, characterData: true });
    });
  const invoke = (command, args) =>
    window.webkit.messageHandlers.velltax.postMessage(JSON.stringify({ command, args })).then((reply) => JSON.parse(reply));
  return (async () => {
    const velltax = [];
    const baseline = [];
    const figures = [];
    for (let i = 0; i < rounds; i++) {
      const before = shown();
      const drawn = changed(before);
      input.value = String(1000 + i * 100);
      input.dispatchEvent(new InputEvent("input", { bubbles: true }));
      const typed = performance.now();
      velltax.push((await drawn) - (typed + pauseMs));
      figures.push(shown());
      const text = `Title: bench\nL1a 50000 ;\nL25a 7000 ;\nL25c ${1000 + i * 100} ;\n`;
      const t0 = performance.now();
      await invoke("run_solver", { otsRoot: document.querySelector(".sidebar input").value, solverName, inputFileName: "bench_live.txt", content: text });
      baseline.push(performance.now() - t0);
    }
    return { velltax, baseline, figures };
  })();
}

/** Row 11 in the page: keystrokes a pause apart (a live run answering) and keystrokes closer together (none). */
function keystrokesInPage(rounds, pauseMs) {
  const input = () => [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label")?.textContent === "L25c").querySelector("input");
  const keystroke = (value) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        const control = input();
        control.value = value;
        control.dispatchEvent(new InputEvent("input", { bubbles: true, data: value.slice(-1) }));
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - t0);
        channel.port2.postMessage(0);
      }),
    );
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  return (async () => {
    const withLive = [];
    const without = [];
    let runs = 0;
    const counter = new MutationObserver(() => runs++);
    counter.observe(document.querySelector(".workspace-header"), { subtree: true, childList: true, characterData: true });
    for (let i = 0; i < rounds; i++) {
      // A pause apart: the live run of the last keystroke's text goes on as this one lands.
      await wait(pauseMs + 5);
      withLive.push(await keystroke(String(100 + i)));
      // This text's own live run answers and is drawn.
      await wait(pauseMs * 2);
      // Well inside the pause: no live run starts between these.
      without.push(await keystroke(String(200 + i)));
      await wait(pauseMs / 3);
      without.push(await keystroke(String(300 + i)));
    }
    counter.disconnect();
    return { withLive, without, redraws: runs };
  })();
}

/** Row 12 in the page: "Compute all" from its click until the frame that shows it done. */
function computeAllInPage(outcome) {
  const view = document.querySelector(".return-view");
  const button = [...view.querySelectorAll("button")].find((b) => b.textContent === "Compute all");
  const text = () => view.querySelector(".return-progress")?.textContent ?? "";
  // The controls the chain disables as it starts, for the floor below.
  const disabled = new Set();
  return new Promise((resolve) => {
    let started = false;
    // Across the window: the sidebar's and the header's controls wait for the chain too.
    const controls = new MutationObserver((records) => {
      for (const r of records) if (r.target.disabled) disabled.add(r.target);
      if (disabled.size > 0) controls.disconnect();
    });
    controls.observe(document.body, { subtree: true, attributeFilter: ["disabled"] });
    const observer = new MutationObserver(() => {
      if (button.disabled) started = true;
      if (!started || button.disabled || text() !== outcome) return;
      window.velltaxBenchChainControls = [...disabled];
      observer.disconnect();
      window.velltaxBenchDrawn().then((t1) => resolve(t1 - t0));
    });
    observer.observe(view, { subtree: true, childList: true, characterData: true, attributes: true });
    const t0 = performance.now();
    button.click();
  });
}

/**
 * The engine's own part of row 12: a frame that disables the controls "Compute all" disables as
 * it starts, and one that enables them again, as its first and last frames must draw. Milliseconds.
 */
function controlFramesInPage(rounds) {
  const controls = window.velltaxBenchChainControls;
  const frame = (disabled) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        for (const control of controls) control.disabled = disabled;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          resolve(performance.now() - t0);
        };
        channel.port2.postMessage(0);
      }),
    );
  return (async () => {
    const off = [];
    const on = [];
    for (let i = 0; i < rounds; i++) {
      off.push(await frame(true));
      on.push(await frame(false));
    }
    return { off, on, count: controls.length };
  })();
}

export async function wholeReturnRows({ projectRoot, benchBuildDir, workDir, env }) {
  const { startApp } = await import(join(projectRoot, "e2e/lib/app.mjs"));
  const root = join(workDir, "whole-return");
  const ots = join(root, "ots");
  const folder = join(root, "return");
  const direct = join(root, "direct");
  makeOtsFolder(projectRoot, benchBuildDir, ots);
  makeReturn(ots, folder);
  makeReturn(ots, direct);
  const app = await startApp({ env });
  const rows = [];
  const notes = [];
  try {
    await app.session.command("POST", "/timeouts", { script: 600000 });
    await startUpLoad(app);
    // The made-up folder, then the return's 1040, as a user sets them.
    await app.script((path) => {
      const input = document.querySelector(".sidebar input");
      input.value = path;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
      input.blur();
    }, ots);
    await waitFor(app, "the made-up folder's check", () => /5 of 25 forms ready/.test(document.body.textContent), [], 60000);
    const usFile = join(folder, "US_1040.txt");
    await loadFile(app, usFile);
    await waitFor(app, "the return's 1040 to load", (path) => document.body.textContent.includes(`Loaded ${path}.`), [usFile], 60000);
    await app.script(installFrameTimers);

    // Row 12 first, on the files as written.
    await clickTab(app, "Return");
    await waitFor(app, "the Return view's five forms", () => document.querySelectorAll(".return-forms tbody tr").length === 5, [], 60000);
    const computeAll = [];
    const baseline = [];
    for (let i = 0; i < 7; i++) {
      const result = await app.asyncScript(computeAllInPage, "Computed 5 forms.");
      if (result.rejected) throw new Error(`Compute all failed in the page: ${result.rejected}`);
      computeAll.push(result.value);
      baseline.push(directRuns(ots, direct));
    }
    const outputOf = (place) => FORMS.map((form) => readFileSync(join(place, form.file.replace(/\.txt$/, "_out.txt")), "utf8"));
    const [outputs, directOutputs] = [outputOf(folder), outputOf(direct)];
    if (outputs.join() !== directOutputs.join()) throw new Error("Compute all and the direct runs left different outputs");
    // The first of each is the cold one, with three rounds of the loop; the rest settle in two.
    const v12 = median(computeAll.slice(1));
    const b12 = median(baseline.slice(1));
    rows.push({
      id: "12",
      figure: "Compute all, five forms that read each other (one loop of two)",
      value: ms(v12),
      baseline: `${ms(b12)} (the same solvers run directly, same order)`,
      ratio: ratio(v12, b12),
      target: "≤ 1.2 ×",
      met: ratio(v12, b12) <= 1.2,
    });
    notes.push(`Compute all: median of 6 warm runs of 7 runs each (the loop settles in two rounds), first runs ${ms(computeAll[0])} against ${ms(baseline[0])}.`);
    const frames = await app.asyncScript(controlFramesInPage, ROUNDS);
    if (frames.rejected) throw new Error(`the controls' frames failed in the page: ${frames.rejected}`);
    const [off, on] = [median(frames.value.off), median(frames.value.on)];
    notes.push(
      `Compute all's floor on this engine: the direct runs and the two frames any chain draws, one disabling the ${frames.value.count} controls it disables as it starts (${ms(off)}) and one enabling them again (${ms(on)}): ${ms(b12 + off + on)}, ${times((b12 + off + on) / b12)} the direct runs.`,
    );

    // Rows 10 and 11 in the 1040's fields.
    await clickTab(app, "Fields");
    await waitFor(app, "the L25c field", () => [...document.querySelectorAll(".tax-field__label")].some((l) => l.textContent === "L25c"), [], 60000);
    const live = await app.asyncScript(liveFigureInPage, ROUNDS, PAUSE_MS, FORMS[0].solver);
    if (live.rejected) throw new Error(`the live figure failed in the page: ${live.rejected}`);
    const { velltax, baseline: runs, figures } = live.value;
    const last = figures[figures.length - 1];
    const expected = `Refund ${(100 + 1000 + (ROUNDS - 1) * 100).toLocaleString("en-US", { minimumFractionDigits: 2 })}`;
    if (!last.startsWith(expected)) throw new Error(`the live figure reads ${JSON.stringify(last)}, not ${expected}…`);
    const v10 = median(velltax);
    const b10 = median(runs);
    rows.push({
      id: "10",
      figure: "live figure, end of the typing pause to the new figure drawn (US 1040)",
      value: ms(v10),
      baseline: `${ms(b10)} (the same solver through the channel)`,
      ratio: ratio(v10, b10),
      target: "≤ 50 ms",
      met: v10 <= 50,
    });
    notes.push(
      `Live figure: median of ${ROUNDS}; the pause (${PAUSE_MS} ms) is counted from the keystroke, so the figure includes the wait for the page to start it.`,
    );

    const typing = await app.asyncScript(keystrokesInPage, TYPING_ROUNDS, PAUSE_MS);
    if (typing.rejected) throw new Error(`typing failed in the page: ${typing.rejected}`);
    const { withLive, without, redraws } = typing.value;
    if (redraws === 0) throw new Error("no live figure was drawn while typing a pause apart");
    const v11 = median(withLive);
    const b11 = median(without);
    notes.push(
      `Keystroke while live runs go on: median of ${withLive.length} against ${without.length}, on a clock of whole milliseconds; means ${ms(mean(withLive))} against ${ms(mean(without))}.`,
    );
    rows.push({
      id: "11",
      figure: "keystroke's frame while live runs go on (US 1040 fields)",
      value: ms(v11),
      baseline: `${ms(b11)} (keystrokes before any pause ends)`,
      ratio: ratio(v11, b11),
      target: "≤ 1.1 ×",
      met: ratio(v11, b11) <= 1.1,
    });
  } finally {
    await app.stop();
  }
  return { rows, notes };
}
