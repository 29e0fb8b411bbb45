// The window's look: one palette for every colour, text that stands out from what is behind it,
// controls drawn in the palette's colours, and the one narrow-window layout.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { at, fieldControl, runCommand, startEditor, typeInto } from "./editor-page.mjs";
import { projectRoot } from "./lib/app.mjs";

const assetsDir = join(projectRoot, "dist", "assets");

/**
 * Reads the built sheets: the palette (the one `:root` rule of custom properties), and every
 * colour written anywhere else. Colours inside a data URL cannot name a custom property: there
 * they must equal a palette value. Words of declaration values are returned for the page to say
 * which of them are colour names; var() names for it to say which are defined.
 */
function paletteUse(sheets) {
  const palette = {};
  const offences = [];
  const words = new Set();
  const references = new Set();
  const definitions = {};
  for (const [sheet, css] of Object.entries(sheets)) {
    for (const m of css.matchAll(/(?<![\w-])(--[\w-]+)\s*:/g)) definitions[m[1]] = (definitions[m[1]] ?? 0) + 1;
    for (const m of css.matchAll(/:root\{([^{}]*)\}/g)) {
      for (const declaration of m[1].split(";").filter(Boolean)) {
        const [, name, value] = /^\s*(--[\w-]+)\s*:\s*(.*?)\s*$/.exec(declaration) ?? [];
        if (name) palette[name] = value;
        else offences.push(`${sheet}: ${declaration} in the palette`);
      }
    }
  }
  for (const [name, count] of Object.entries(definitions)) {
    if (!(name in palette)) offences.push(`${name} defined outside the palette`);
    else if (count !== 1) offences.push(`${name} defined ${count} times`);
  }
  const paletteValues = new Set(Object.values(palette).map((v) => v.toLowerCase()));
  for (const [sheet, css] of Object.entries(sheets)) {
    const rules = css.replace(/:root\{[^{}]*\}/g, "");
    // Declaration blocks are the innermost braces; selectors (ids among them) stay out.
    for (const [, block] of rules.matchAll(/\{([^{}]*)\}/g)) {
      for (const declaration of block.split(/;(?=(?:[^"']*["'][^"']*["'])*[^"']*$)/)) {
        const colon = declaration.indexOf(":");
        if (colon < 0) continue;
        let value = declaration.slice(colon + 1);
        for (const [, url] of value.matchAll(/url\((?:"([^"]*)"|'([^']*)'|[^)]*)\)/g)) {
          for (const [, colour] of (url ?? "").matchAll(/(?:fill|stroke|stop-color|color)=['"]([^'"]*)['"]/g)) {
            const hex = colour.replace(/^%23/, "#").toLowerCase();
            if (hex !== "none" && hex !== "currentcolor" && !paletteValues.has(hex)) offences.push(`${sheet}: ${colour} in ${declaration.slice(0, colon)}'s image`);
          }
        }
        value = value.replace(/url\((?:"[^"]*"|'[^']*'|[^)]*)\)/g, " ");
        for (const m of value.matchAll(/var\((--[\w-]+)/g)) references.add(m[1]);
        value = value.replace(/var\(--[\w-]+/g, " ").replace(/"[^"]*"|'[^']*'/g, " ");
        for (const m of value.matchAll(/#[0-9a-fA-F]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color|color-mix|light-dark)\(/gi))
          offences.push(`${sheet}: ${m[0]} in ${declaration.trim()}`);
        for (const m of value.matchAll(/(?<![\w.#-])[a-zA-Z][\w-]*/g)) words.add(m[0]);
      }
    }
  }
  return { palette, offences, words: [...words], references: [...references] };
}

/**
 * Every piece of text shown in the window (its own text, or a control's value) with the contrast
 * of its colour against what is behind it: the backgrounds of its ancestors laid one over the
 * other, and each ancestor's opacity laid over what is behind that ancestor.
 */
function contrasts() {
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return [r, g, b, a];
  };
  const over = (top, under) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)).concat(1);
  };
  const mix = (behind, front, alpha) => [0, 1, 2].map((i) => front[i] * alpha + behind[i] * (1 - alpha)).concat(1);
  const luminance = ([r, g, b]) => {
    const lin = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const shown = (element) => {
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    return box.width > 1 && box.height > 1 && style.visibility === "visible" && element.checkVisibility();
  };
  const texts = [];
  for (const element of document.querySelectorAll("body *")) {
    const control = element.matches("input:not([type=checkbox]), select, textarea");
    const own = control
      ? (element.value ?? "")
      : [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join("");
    if (own.trim() === "" || !shown(element)) continue;
    const chain = [];
    for (let e = element; e; e = e.parentElement) chain.unshift(e);
    let behind = [255, 255, 255, 1];
    const groups = [];
    for (const e of chain) {
      const style = getComputedStyle(e);
      if (Number(style.opacity) < 1) groups.push([Number(style.opacity), behind]);
      behind = over(rgba(style.backgroundColor), behind);
    }
    let ink = over(rgba(getComputedStyle(element).color), behind);
    for (const [alpha, under] of groups.reverse()) {
      ink = mix(under, ink, alpha);
      behind = mix(under, behind, alpha);
    }
    const [light, dark] = [luminance(ink), luminance(behind)].sort((a, b) => b - a);
    texts.push({
      where: chain.slice(-3).map((e) => e.tagName.toLowerCase() + [...e.classList].map((c) => `.${c}`).join("")).join(" > "),
      text: own.trim().slice(0, 40),
      disabled: element.closest(":disabled") !== null,
      ratio: (light + 0.05) / (dark + 0.05),
    });
  }
  return texts;
}

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

/** The palette as the window resolves it: each custom property of the root as a computed colour. */
function paletteColours() {
  return app.script(() => {
    const names = [...document.styleSheets]
      .flatMap((sheet) => [...sheet.cssRules])
      .filter((rule) => rule.selectorText === ":root")
      .flatMap((rule) => [...rule.style].filter((name) => name.startsWith("--")));
    const probe = document.createElement("span");
    document.body.append(probe);
    const colours = Object.fromEntries(
      names.map((name) => {
        probe.style.color = `var(${name})`;
        return [name, getComputedStyle(probe).color];
      }),
    );
    probe.remove();
    return colours;
  });
}

test("every colour of every built stylesheet is one of the palette's custom properties, each defined once", async () => {
  const sheets = Object.fromEntries(
    readdirSync(assetsDir)
      .filter((name) => name.endsWith(".css"))
      .map((name) => [name, readFileSync(join(assetsDir, name), "utf8")]),
  );
  const { palette, offences, words, references } = paletteUse(sheets);
  assert.ok(Object.keys(palette).length > 0, "no palette in the built stylesheets");
  const shown = await app.script(
    (palette, words, references) => ({
      notColours: Object.entries(palette).filter(([, value]) => !CSS.supports("color", value)).map(([name]) => name),
      colourWords: words.filter((word) => CSS.supports("color", word) && !["transparent", "currentcolor", "inherit", "initial", "unset", "revert", "revert-layer"].includes(word.toLowerCase())),
      // Custom properties the page sets itself (the resolved font stacks) count as defined.
      undefinedNames: references.filter((name) => !(name in palette) && getComputedStyle(document.documentElement).getPropertyValue(name) === ""),
    }),
    palette,
    words,
    references,
  );
  assert.deepEqual(shown.notColours, [], "palette entries that are not colours");
  assert.deepEqual(offences, [], "colours written outside the palette");
  assert.deepEqual(shown.colourWords, [], "named colours written outside the palette");
  assert.deepEqual(shown.undefinedNames, [], "custom properties used but defined nowhere");
});

test("text stands out at least 4.5:1 from what is drawn behind it: at rest, disabled, in the error banner and in a changed output row", async () => {
  const atRest = await app.script(contrasts);
  await app.type(at.folder, "/no/such/folder");
  await runCommand(app, at.blankTemplate);
  const withError = await app.script(contrasts);
  // Back to the shipped copy; then changed rows: a run, an edit, and a second run that compares with the first.
  await app.type(at.folder, "__bundled__");
  await runCommand(app, at.blankTemplate);
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L26"), "4000");
  assert.equal((await runCommand(app, at.computeTax)).kind, "notice");
  await app.click(at.tab.fields);
  await typeInto(app, await fieldControl(app, "L26"), "0");
  assert.equal((await runCommand(app, at.computeTax)).kind, "notice");
  await app.click(at.tab.results);
  await app.waitFor("a changed output row", () => document.querySelector(".output-table .is-changed") !== null);
  const afterRuns = await app.script(contrasts);

  // Each state was reached and measured.
  assert.ok(atRest.some((t) => t.disabled), "no disabled control was measured");
  assert.ok(afterRuns.some((t) => t.where.includes("is-changed")), "no changed row was measured");
  assert.ok(withError.some((t) => t.where.includes("status-banner--error")), "the error banner was not measured");
  const low = [...atRest, ...afterRuns, ...withError].filter((t) => t.ratio < 4.5);
  assert.deepEqual([...new Set(low.map((t) => `${t.where} "${t.text}": ${t.ratio.toFixed(2)}:1`))], []);
});

test("the page text and the code draw in the family their whole font stack picks on this machine", async () => {
  const widths = await app.script(() => {
    const stacks = {
      text: 'Inter, ui-sans-serif, system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif',
      code: 'SFMono-Regular, Consolas, "Liberation Mono", monospace',
    };
    const width = (family) => {
      const span = document.createElement("span");
      span.style.cssText = `position: absolute; white-space: pre; font-size: 40px; font-family: ${family}`;
      span.textContent = "Wages, salaries, tips 0123456789 ~ mmmll";
      document.body.append(span);
      const w = span.getBoundingClientRect().width;
      span.remove();
      return w;
    };
    const shown = (css) => getComputedStyle(document.querySelector(css)).fontFamily;
    return {
      text: [width(shown(".sidebar button")), width(stacks.text)],
      code: [width(getComputedStyle(document.documentElement).getPropertyValue("--code-font") || stacks.code), width(stacks.code)],
    };
  });
  assert.equal(widths.text[0], widths.text[1]);
  assert.equal(widths.code[0], widths.code[1]);
});

test("drop-downs and tick boxes are drawn in the palette's colours, not the desktop theme's", async () => {
  await app.click(at.tab.wizard);
  await app.click(".wizard-steps button:nth-child(1)");
  // Scrolled to the middle first, as a user would: at the panel's foot Back and Next stay over it.
  await app.script(() => document.querySelector(".choice-row input").scrollIntoView({ block: "center" }));
  await app.click(".choice-row input");
  const controls = await app.script(() => {
    const style = (element) => getComputedStyle(element);
    const pick = (element, ...names) => names.map((name) => style(element)[name]);
    const selects = [...document.querySelectorAll("select")];
    const [ticked, unticked] = [...document.querySelectorAll(".choice-row input")];
    return {
      selects: [...new Set(selects.map((s) => [style(s).appearance, style(s).backgroundColor, style(s).backgroundImage.startsWith("url(")].join(" ")))],
      ticked: pick(ticked, "appearance", "backgroundColor", "borderTopColor"),
      unticked: pick(unticked, "appearance", "backgroundColor", "borderTopColor"),
    };
  });
  const colour = await paletteColours();
  assert.deepEqual(controls, {
    selects: [`none ${colour["--card"]} true`],
    ticked: ["none", colour["--accent"], colour["--accent"]],
    unticked: ["none", colour["--card"], colour["--dim"]],
  });
});

test("the raw view's editor has the palette's surface, line and focus ring, a monospace font and no spell checking", async () => {
  await app.click(at.tab.raw);
  await app.waitFor("the raw view's editor", (css) => document.querySelector(css) !== null, at.raw);
  await app.click(at.raw);
  const look = await app.script(() => {
    const editor = document.querySelector(".raw-view .cm-editor");
    const content = editor.querySelector(".cm-content");
    const pick = (element, ...names) => names.map((name) => getComputedStyle(element)[name]);
    return {
      editor: pick(editor, "backgroundColor", "borderTopColor", "borderTopWidth", "outlineColor", "outlineWidth"),
      text: [...pick(content, "color", "fontSize", "lineHeight"), /monospace/.test(getComputedStyle(content).fontFamily), content.spellcheck],
      focused: document.activeElement === content,
    };
  });
  const colour = await paletteColours();
  assert.deepEqual(look, {
    editor: [colour["--card"], colour["--line"], "1px", colour["--ring"], "2px"],
    text: [colour["--ink"], "14px", "21px", true, false],
    focused: true,
  });
});

test("the sidebar controls keep spell checking off and every icon is hidden from assistive technology", async () => {
  const page = await app.script(() => ({
    spellcheck: [...document.querySelectorAll(".sidebar input")].map((i) => i.spellcheck),
    exposedIcons: [...document.querySelectorAll("svg")].filter((s) => s.getAttribute("aria-hidden") !== "true").length,
  }));
  assert.deepEqual(page, { spellcheck: [false, false, false, false], exposedIcons: 0 });
});

// The window cannot be made narrower than 960 pixels, so the page is shown in a frame
// of the width under test, which is what its media query measures.
async function layoutAt(width) {
  return app.asyncScript(
    (frameWidth) =>
      new Promise((resolve, reject) => {
        const frame = document.createElement("iframe");
        frame.style.cssText = `width: ${frameWidth}px; height: 700px; border: 0`;
        frame.src = location.href;
        frame.onload = () => {
          const poll = () => {
            const doc = frame.contentDocument;
            // The questionnaire comes in a script of its own, a moment after the page.
            if (!doc.querySelector(".app-shell") || !doc.querySelector(".wizard-layout")) return setTimeout(poll, 50);
            const columns = (css) => getComputedStyle(doc.querySelector(css)).gridTemplateColumns.split(" ").length;
            const sidebar = getComputedStyle(doc.querySelector(".sidebar"));
            const header = getComputedStyle(doc.querySelector(".workspace-header"));
            const tabs = doc.querySelector(".tab-list").getBoundingClientRect().width;
            const main = doc.querySelector(".workspace-header").getBoundingClientRect().width;
            resolve({
              shell: columns(".app-shell"),
              wizardLayout: columns(".wizard-layout"),
              wizardActions: columns(".wizard-actions"),
              sidebarBorders: [sidebar.borderRightWidth, sidebar.borderBottomWidth],
              header: columns(".workspace-header"),
              tabsFullWidth: Math.abs(tabs - main) < 1,
            });
            frame.remove();
          };
          poll();
        };
        frame.onerror = reject;
        document.body.append(frame);
      }),
    width,
  );
}

test("at 54rem wide and narrower the window is one column; wider it has the sidebar beside the workspace, and the tabs a line of their own below 90rem", async () => {
  const narrow = { shell: 1, wizardLayout: 1, wizardActions: 1, sidebarBorders: ["0px", "1px"], header: 1, tabsFullWidth: true };
  const wide = { shell: 2, wizardLayout: 2, wizardActions: 3, sidebarBorders: ["1px", "0px"], header: 2, tabsFullWidth: false };
  // The page in the frame opens the tab the window last showed: the wizard, whose layout is measured.
  await app.click(at.tab.wizard);
  assert.deepEqual(await layoutAt(864), { value: narrow });
  assert.deepEqual(await layoutAt(700), { value: narrow });
  assert.deepEqual(await layoutAt(880), { value: wide });
  // From 90rem the title, undo and redo and the tabs share one line.
  assert.deepEqual(await layoutAt(1500), { value: { ...wide, header: 3 } });
});
