// The window's look: palette colours where they matter most, and the one narrow-window layout.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { at, runCommand, startEditor } from "./editor-page.mjs";

let app;
before(async () => {
  app = await startEditor();
});
after(() => app?.stop());

test("the primary button, the active tab and the error banner take the palette's colours", async () => {
  await app.type(at.folder, "/no/such/folder");
  await runCommand(app, at.blankTemplate);
  const colours = await app.script(() => {
    const style = (css) => getComputedStyle(document.querySelector(css));
    const pick = (css, ...names) => names.map((name) => style(css)[name]);
    return {
      body: pick("body", "backgroundColor", "color"),
      sidebar: pick(".sidebar", "backgroundColor"),
      primary: pick(".button--primary", "backgroundColor", "color", "borderTopColor"),
      // "Load file": the pointer still rests on "Blank template", which shows its hover fill.
      secondary: pick(".sidebar > button:nth-of-type(2)", "backgroundColor", "color", "borderTopColor"),
      activeTab: pick(".tab-list .is-active", "backgroundColor", "color"),
      otherTab: pick(".tab-list button:not(.is-active)", "color"),
      errorBanner: pick(".status-banner--error", "backgroundColor", "color", "borderTopColor"),
      errorIcon: pick(".status-banner--error svg", "color"),
    };
  });
  assert.deepEqual(colours, {
    body: ["rgb(245, 247, 248)", "rgb(29, 36, 48)"],
    sidebar: ["rgb(233, 238, 240)"],
    primary: ["rgb(20, 108, 99)", "rgb(255, 255, 255)", "rgb(12, 79, 73)"],
    secondary: ["rgb(255, 255, 255)", "rgb(29, 36, 48)", "rgb(213, 221, 229)"],
    activeTab: ["rgb(20, 108, 99)", "rgb(255, 255, 255)"],
    otherTab: ["rgb(94, 106, 120)"],
    errorBanner: ["rgb(255, 240, 239)", "rgb(159, 58, 56)", "rgba(159, 58, 56, 0.35)"],
    errorIcon: ["rgb(159, 58, 56)"],
  });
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
  assert.deepEqual(controls, {
    selects: ["none rgb(255, 255, 255) true"],
    ticked: ["none", "rgb(20, 108, 99)", "rgb(20, 108, 99)"],
    unticked: ["none", "rgb(255, 255, 255)", "rgb(94, 106, 120)"],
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
  assert.deepEqual(look, {
    editor: ["rgb(255, 255, 255)", "rgb(213, 221, 229)", "1px", "rgb(59, 130, 246)", "2px"],
    text: ["rgb(29, 36, 48)", "14px", "21px", true, false],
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
              header: header.flexDirection,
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

test("at 54rem wide and narrower the window is one column; wider it has the sidebar beside the workspace", async () => {
  const narrow = { shell: 1, wizardLayout: 1, wizardActions: 1, sidebarBorders: ["0px", "1px"], header: "column", tabsFullWidth: true };
  const wide = { shell: 2, wizardLayout: 2, wizardActions: 3, sidebarBorders: ["1px", "0px"], header: "row", tabsFullWidth: false };
  // The page in the frame opens the tab the window last showed: the wizard, whose layout is measured.
  await app.click(at.tab.wizard);
  assert.deepEqual(await layoutAt(864), { value: narrow });
  assert.deepEqual(await layoutAt(700), { value: narrow });
  assert.deepEqual(await layoutAt(880), { value: wide });
});
