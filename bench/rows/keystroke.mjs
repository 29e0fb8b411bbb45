// Row 3: a keystroke in the real web view, through the automation build and the end-to-end
// harness (e2e/lib). A generated template of N fields is loaded with "Load file"; then, at the
// start of a frame, one field's input gets a new value and its input event, and the time is
// taken once that frame has been drawn (a message posted then is delivered only after the
// frame's style, layout and paint). Baseline: the same frame with the same new value put into
// the same input without the input event, so with none of the page's own script.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { delay } from "../lib/processes.mjs";
import { clickTab, installFrameTimers, loadFile, startUpLoad, waitFor } from "../lib/page.mjs";
import { median, ms, ratio } from "../lib/stats.mjs";
import { templateOfFields, templateOfLines } from "../lib/templates.mjs";

const ROUNDS = 31;

/** Loads a generated template of `fields` fields and waits until the fields view shows them. */
async function loadTemplate(app, path, fields) {
  await loadFile(app, path);
  await waitFor(
    app,
    `${fields} fields to be shown`,
    (text) => document.querySelector(".field-count")?.textContent === text && document.querySelectorAll(".tax-field").length > 0,
    [`${fields} fields`],
    120000,
  );
}

/** Times `rounds` keystrokes of each kind in the page, in turn; milliseconds per frame. */
function typeInPage(label, rounds) {
  const field = [...document.querySelectorAll(".tax-field")].find(
    (f) => f.querySelector(".tax-field__label")?.textContent === label,
  );
  const input = () => field.querySelector("input");
  // { total, script, layout } in ms. The page draws again in a microtask queued during the event,
  // so a microtask queued after the event runs once the page's script is done; the layout that
  // the frame would do is then done at once, so as to tell the two apart. Forcing it there moves
  // work without adding any.
  const keystroke = (value, withEvent) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        let script = 0;
        let layout = 0;
        const control = input();
        control.value = value;
        if (withEvent) control.dispatchEvent(new InputEvent("input", { bubbles: true, data: value.slice(-1) }));
        queueMicrotask(() => {
          const t1 = performance.now();
          void document.documentElement.offsetHeight;
          script = t1 - t0;
          layout = performance.now() - t1;
        });
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve({ total: performance.now() - t0, script, layout });
        channel.port2.postMessage(0);
      }),
    );
  const idleFrame = window.velltaxBenchIdleFrame;
  return (async () => {
    const velltax = [];
    const baseline = [];
    const idle = [];
    let typed = "";
    for (let i = 0; i < rounds; i++) {
      typed = typed.length >= 8 ? "1" : typed + String((typed.length * 7) % 10);
      if (i % 2 === 0) {
        velltax.push(await keystroke(typed, true));
        baseline.push(await keystroke(typed + "0", false));
      } else {
        baseline.push(await keystroke(typed + "0", false));
        velltax.push(await keystroke(typed, true));
      }
      idle.push(await idleFrame());
    }
    // The last keystroke went through the page's event, so the shown value is the typed one.
    await keystroke(typed, true);
    return { velltax, baseline, idle, shown: input().value, typed };
  })();
}

export async function keystrokeRows({ projectRoot, workDir, env }) {
  const { startApp } = await import(join(projectRoot, "e2e/lib/app.mjs"));
  const app = await startApp({ env });
  const rows = [];
  const notes = [];
  try {
    // The start-up load first, so that it does not overtake the bench's own.
    await startUpLoad(app);
    for (const [fields, limitMs] of [
      [500, 8],
      [5000, 50],
    ]) {
      const path = join(workDir, `keystroke-${fields}.txt`);
      writeFileSync(path, templateOfFields(fields));
      await loadTemplate(app, path, fields);
      const label = `L${Math.floor(fields / 2) + 1}`;
      await app.script(installFrameTimers);
      const result = await app.asyncScript(typeInPage, label, ROUNDS);
      if (result.rejected) throw new Error(`typing in the page failed: ${result.rejected}`);
      const { velltax: velltaxParts, baseline: baselineParts, idle, shown, typed } = result.value;
      const velltax = velltaxParts.map((k) => k.total);
      const baseline = baselineParts.map((k) => k.total);
      const part = (list, key) => ms(median(list.map((k) => k[key])));
      const rest = (list) => ms(median(list.map((k) => k.total - k.script - k.layout)));
      notes.push(
        `Keystroke, ${fields.toLocaleString("en-US")} fields, medians of the parts: the page's script ${part(velltaxParts, "script")}, style and layout ${part(velltaxParts, "layout")}, paint and the rest of the frame ${rest(velltaxParts)}; baseline: style and layout ${part(baselineParts, "layout")}, paint and the rest ${rest(baselineParts)}; a frame with no change ${ms(median(idle))}.`,
      );
      if (shown !== typed) throw new Error(`the field shows ${shown}, not the typed ${typed}`);
      // And the working text holds it: the Raw view shows the rewritten line.
      const line = `${label}\t\t${typed};`;
      await clickTab(app, "Raw");
      const deadline = Date.now() + 20000;
      while (!(await app.asyncScript(async () => (await import("/assets/automation.js")).textIn(document.querySelector(".raw-view")))).value?.includes(line)) {
        if (Date.now() > deadline) throw new Error(`timed out waiting for the Raw view to show ${JSON.stringify(line)}`);
        await delay(200);
      }
      const v = median(velltax);
      const b = median(baseline);
      rows.push({
        id: "3",
        figure: `keystroke to the next frame in the web view, ${fields.toLocaleString("en-US")} fields`,
        value: ms(v),
        baseline: `${ms(b)} (same frame, no input event)`,
        ratio: ratio(v, b),
        target: `≤ ${limitMs} ms`,
        met: v <= limitMs,
      });
    }
    notes.unshift(
      `Keystrokes: median of ${ROUNDS} each, in turn with the baseline, under Xvfb through WebKitWebDriver; the web view's clock (performance.now) is coarse, so small figures move in steps.`,
    );
  } finally {
    await app.stop();
  }
  return { rows, notes };
}

// Row 3b: a keystroke in the raw view's editor, as a user's keystroke goes in: at the start of a
// frame, with the caret in the middle of the text, document.execCommand("insertText") puts one
// character there through the editor's own input path, and the time is taken once that frame
// has been drawn. Baseline: the same insertion into a plain text area holding the same text in
// the same place of the same page, so the ratio says what drawing only the lines in view saves.

/** Times `rounds` keystrokes in a plain text area, then in the raw view's editor; milliseconds per frame. */
async function typeInRaw(rounds) {
  const { textIn } = await import("/assets/automation.js");
  const view = document.querySelector(".raw-view");
  const editor = view.querySelector(".cm-editor");
  const text = textIn(view);
  const frames = (n) => new Promise((resolve) => {
    const frame = () => (--n <= 0 ? resolve() : requestAnimationFrame(frame));
    requestAnimationFrame(frame);
  });
  const keystroke = (character) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        let script = 0;
        let layout = 0;
        document.execCommand("insertText", false, character);
        // The editor reads the change in a microtask and the page draws again in one queued
        // then, so the script's end is a microtask queued from a microtask.
        queueMicrotask(() =>
          queueMicrotask(() => {
            const t1 = performance.now();
            void document.documentElement.offsetHeight;
            script = t1 - t0;
            layout = performance.now() - t1;
          }),
        );
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve({ total: performance.now() - t0, script, layout });
        channel.port2.postMessage(0);
      }),
    );
  // The first frames after a text is shown lay it out; the timing starts once five frames in a
  // row come at the display's pace, or after ten seconds.
  const settled = () =>
    new Promise((resolve) => {
      const start = performance.now();
      let last = start;
      let calm = 0;
      const frame = () => {
        const now = performance.now();
        calm = now - last < 40 ? calm + 1 : 0;
        last = now;
        if (calm >= 5 || now - start > 10000) resolve();
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
  const idleFrame = window.velltaxBenchIdleFrame;
  const idle = [];
  const type = async () => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      times.push(await keystroke(String.fromCharCode(97 + (i % 26))));
      idle.push(await idleFrame());
    }
    return times;
  };

  // The baseline: a plain text area in the editor's place, with the editor's look. First with
  // two short lines in it, the least a keystroke in that place costs, then with the text.
  const area = document.createElement("textarea");
  editor.parentElement.hidden = true;
  view.append(area);
  const timeIn = async (held, at) => {
    area.value = held;
    area.focus();
    area.setSelectionRange(at, at);
    area.scrollTop = (area.scrollHeight - area.clientHeight) / 2;
    await settled();
    return type();
  };
  const least = await timeIn("A 1\nB 2\n", 4);
  const baseline = await timeIn(text, text.indexOf("\n", text.length >> 1) + 1);
  area.remove();
  idle.length = 0;
  editor.parentElement.hidden = false;

  // The editor, with the caret put at the start of a line in the middle of what it shows, as a click does.
  const scroller = editor.querySelector(".cm-scroller");
  scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
  await frames(3);
  const lines = [...editor.querySelectorAll(".cm-line")].filter((l) => {
    const r = l.getBoundingClientRect();
    return r.top >= scroller.getBoundingClientRect().top && r.bottom <= scroller.getBoundingClientRect().bottom;
  });
  editor.querySelector(".cm-content").focus();
  const line = lines[lines.length >> 1];
  getSelection().setBaseAndExtent(line, 0, line, 0);
  await settled();
  const velltax = await type();
  return { velltax, baseline, least, idle, shown: textIn(view) };
}

/** A text of about `size` bytes in the generated template's mix of lines. */
function textOfSize(size) {
  let lines = 10000;
  let text = templateOfLines(lines);
  lines = Math.ceil((lines * size) / text.length);
  text = templateOfLines(lines);
  return text;
}

/** Shows the raw view and gives back its text once the editor holds `length` characters. */
async function showRaw(app, length) {
  await clickTab(app, "Raw");
  const deadline = Date.now() + 60000;
  for (;;) {
    const reply = await app.asyncScript(async () => (await import("/assets/automation.js")).textIn(document.querySelector(".raw-view")));
    if (reply.value?.length === length) return reply.value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for the raw view to hold ${length} characters`);
    await delay(200);
  }
}

export async function rawKeystrokeRows({ projectRoot, workDir, env }) {
  const { startApp } = await import(join(projectRoot, "e2e/lib/app.mjs"));
  const app = await startApp({ env });
  const rows = [];
  const notes = [];
  try {
    // On a loaded machine the rounds can outlast WebDriver's usual 30 seconds for a script.
    await app.session.command("POST", "/timeouts", { script: 600000 });
    // The start-up load of the US 1040 template, which is the 14 KB subject.
    await startUpLoad(app);
    const template = readFileSync(join(projectRoot, "vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt"), "utf8");
    const large = textOfSize(500 * 1024);
    const path = join(workDir, "raw-keystroke-500k.txt");
    writeFileSync(path, large);
    for (const [subject, limitMs, text, file] of [
      [`the US 1040 template (${Math.round(template.length / 1024)} KB)`, 16, template, null],
      [`a ${Math.round(large.length / 1024)} KB text`, 50, large, path],
    ]) {
      if (file !== null) {
        await loadFile(app, file);
        await waitFor(app, "the text to load", (loadPath) => document.body.textContent.includes(`Loaded ${loadPath}.`), [file], 120000);
      }
      const length = text.length;
      await showRaw(app, length);
      await app.script(installFrameTimers);
      const result = await app.asyncScript(typeInRaw, ROUNDS);
      if (result.rejected) throw new Error(`typing in the raw view failed: ${result.rejected}`);
      const { velltax: velltaxParts, baseline: baselineParts, least, idle, shown } = result.value;
      if (shown.length !== length + ROUNDS) throw new Error(`the raw view holds ${shown.length} characters, not ${length + ROUNDS}`);
      // The working text holds every character: the raw view drawn afresh from it shows the same.
      await clickTab(app, "Results");
      if ((await showRaw(app, shown.length)) !== shown) throw new Error("the working text is not what the raw view showed");
      const velltax = velltaxParts.map((k) => k.total);
      const baseline = baselineParts.map((k) => k.total);
      const part = (list, key) => ms(median(list.map((k) => k[key])));
      const rest = (list) => ms(median(list.map((k) => k.total - k.script - k.layout)));
      notes.push(
        `Raw-view keystroke, ${subject}, medians of the parts: the page's script ${part(velltaxParts, "script")}, style and layout ${part(velltaxParts, "layout")}, paint and the rest of the frame ${rest(velltaxParts)}; baseline: style and layout ${part(baselineParts, "layout")}, paint and the rest ${rest(baselineParts)}; the same keystroke in a text area of two short lines ${ms(median(least.map((k) => k.total)))}; a frame with no change ${ms(median(idle))}.`,
      );
      const v = median(velltax);
      const b = median(baseline);
      rows.push({
        id: "3b",
        figure: `keystroke to the next frame in the raw view, ${subject}`,
        value: ms(v),
        baseline: `${ms(b)} (same insertion into a plain text area)`,
        ratio: ratio(v, b),
        target: `≤ ${limitMs} ms`,
        met: v <= limitMs,
      });
    }
    notes.unshift(
      `Raw-view keystrokes: median of ${ROUNDS} each, the plain text area's first and then the editor's, in the same page under Xvfb through WebKitWebDriver.`,
    );
  } finally {
    await app.stop();
  }
  return { rows, notes };
}
