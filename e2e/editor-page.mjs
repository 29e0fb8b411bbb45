// What the editor flows share: where the window's controls are, and waiting for
// the page to settle after a command. Not a test file itself.
import { readdirSync, readlinkSync } from "node:fs";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";

import { makeHome, removeHome, startApp } from "./lib/app.mjs";
import { ELEMENT } from "./lib/webdriver.mjs";

export const at = {
  folder: ".sidebar > label:nth-of-type(1) input",
  form: ".sidebar > label:nth-of-type(2) select",
  loadPath: ".sidebar > label:nth-of-type(3) input",
  savePath: ".sidebar > label:nth-of-type(4) input",
  inputName: ".sidebar > label:nth-of-type(5) input",
  blankTemplate: ".sidebar > button:nth-of-type(1)",
  loadFile: ".sidebar > button:nth-of-type(2)",
  saveFile: ".sidebar > button:nth-of-type(3)",
  computeTax: ".sidebar > button:nth-of-type(4)",
  tab: { wizard: ".tab-list button:nth-child(1)", fields: ".tab-list button:nth-child(2)", raw: ".tab-list button:nth-child(3)", results: ".tab-list button:nth-child(4)", return: ".tab-list button:nth-child(5)" },
  raw: ".raw-view .cm-content",
  search: ".search-box input",
  count: ".field-count",
};

/** Starts the program and waits for the outcome of its start-up load. */
export async function startEditor(options) {
  const app = await startApp(options);
  try {
    await banner(app);
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

/**
 * The editor in a home folder of its own whose file chooser the flow answers (the test seam):
 * `answer(...paths)` gives the answers of the next questions in turn ("" cancels, the last one
 * stays for every question after), `asked()` the questions so far as "{purpose}\t{start}".
 * `prepare(home)` runs before the start; `stop()` ends the program and removes the home.
 */
export async function startWithChooser(prepare) {
  const home = await makeHome();
  const seam = join(home, "chooser-answer");
  let app;
  try {
    await writeFile(seam, "");
    await prepare?.(home);
    app = await startEditor({ home, env: { VELLTAX_TEST_CHOOSER: seam } });
  } catch (error) {
    await removeHome(home);
    throw error;
  }
  return {
    app,
    home,
    answer: (...paths) => writeFile(seam, paths.join("\0")),
    asked: async () => (await readFile(`${seam}.asked`, "utf8").catch(() => "")).split("\n").filter(Boolean),
    stop: async () => {
      await app.stop();
      await removeHome(home);
    },
  };
}

/**
 * The banner once no command is outstanding and the view shown is drawn (a view's code may
 * come a moment after the answer): { kind: "notice" | "error" | "none", text }.
 */
export function banner(app) {
  return app.waitFor("the page to be idle", () => {
    // "Blank template" is disabled exactly while a command is outstanding.
    if (document.querySelector(".sidebar > button").disabled) return null;
    if (document.getElementById("editor-view")?.childElementCount === 0) return null;
    const shown = document.querySelector(".status-banner");
    if (!shown) return { kind: "none", text: "" };
    return { kind: shown.classList.contains("status-banner--error") ? "error" : "notice", text: shown.textContent };
  });
}

/** Clicks a command button and gives the banner its answer leaves. */
export async function runCommand(app, css) {
  await app.click(css);
  return banner(app);
}

/** An element id as a script argument, which the page receives as the element itself. */
export const element = (id) => ({ [ELEMENT]: id });

/** Picks an entry of the form list the way a user does. */
export async function chooseForm(app, id) {
  await app.click(at.form);
  await app.click(`${at.form} option[value="${id}"]`);
}

/** The WebDriver element a page function returns, for clicking or typing into. */
export async function elementFrom(app, fn, ...args) {
  const found = await app.script(fn, ...args);
  if (!found?.[ELEMENT]) throw new Error("the page function found no element");
  return found[ELEMENT];
}

/**
 * The raw view's whole text, once its editor is there. Only the lines in view are
 * drawn, so it is read from the editor's state by the automation script, which the page never loads itself.
 */
export async function rawText(app) {
  const reply = await app.asyncScript(async () => {
    const { textIn } = await import("/assets/automation.js");
    for (let tries = 0; tries < 500; tries++) {
      const text = textIn(document.querySelector(".raw-view"));
      if (text !== null) return text;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error("the raw view shows no editor");
  });
  if ("rejected" in reply) throw new Error(`reading the raw text: ${reply.rejected}`);
  return reply.value;
}

/** The working text, read in the raw view from the fields view and back again. */
export async function rawTextFromFields(app) {
  await app.click(at.tab.raw);
  const text = await rawText(app);
  await app.click(at.tab.fields);
  return text;
}

/** Types at the end of the raw view's text, the caret put there with Ctrl+End as a user would. */
export async function typeAtRawEnd(app, text) {
  await app.waitFor("the raw view's editor", (css) => document.querySelector(css) !== null, at.raw);
  const editor = await app.find(at.raw);
  // Apart: the driver keeps Ctrl held to the end of one call, which would make the text shortcuts.
  await app.session.sendKeys(editor, `${keys.ctrl}${keys.end}`);
  return app.session.sendKeys(editor, text);
}

/** Types into the element without clearing it first. */
export function typeInto(app, element, text) {
  return app.session.sendKeys(element, text);
}

/** The control of the tax field captioned `label`. */
export function fieldControl(app, label) {
  return elementFrom(
    app,
    (text) => {
      const card = [...document.querySelectorAll(".tax-field")].find((f) => f.querySelector(".tax-field__label").textContent === text);
      // Scrolled to, as a user would: sections far out of view are not laid out until then.
      card?.scrollIntoView({ block: "center" });
      return card?.querySelector("input, select");
    },
    label,
  );
}

/** Clicks the enabled button labelled `label` inside `within` (the Return view, a question over it). */
export function clickButtonIn(app, within, label) {
  return app.script(
    (css, text) => {
      const button = [...document.querySelectorAll(`${css} button`)].find((b) => b.textContent === text && !b.disabled);
      if (!button) throw new Error(`no enabled button ${text}`);
      button.click();
    },
    within,
    label,
  );
}

/** The Return view's progress line, once it reads `text`. */
export function returnOutcome(app, text) {
  return app.waitFor(
    `the Return view to say ${text}`,
    (wanted) => (document.querySelector(".return-progress")?.textContent === wanted ? wanted : null),
    text,
  );
}

/** A screenshot once the page has painted its latest state. */
export async function screenshotAfterPaint(app, name) {
  await app.asyncScript(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return app.screenshot(name);
}

export const keys = { left: "\uE012", end: "\uE010", ctrl: "\uE009", release: "\uE000" };

/**
 * A made-up OpenTaxSolver folder `root` with a US 1040 template and `solver` (a shell script's
 * text) as its US 1040 solver.
 */
export async function usCopyWithSolver(root, solver) {
  await mkdir(join(root, "tax_form_files/US_1040"), { recursive: true });
  await writeFile(join(root, "tax_form_files/US_1040/US_1040_template.txt"), "Title:  US 1040\nL1  ;  { Wages }\n");
  await mkdir(join(root, "bin"), { recursive: true });
  await writeFile(join(root, "bin/taxsolve_US_1040_2025"), solver);
  await chmod(join(root, "bin/taxsolve_US_1040_2025"), 0o755);
}

/** The processes working in the program's private scratch folder (the solver while it runs), for a program started with `home`. */
export function processesInScratch(home) {
  const scratch = join(home, ".runtime/velltax");
  return readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readlinkSync(`/proc/${pid}/cwd`) === scratch;
    } catch {
      return false;
    }
  });
}
