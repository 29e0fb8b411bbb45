// Row 3c: a keystroke in the fields view's search box on the US 1040 (its whole template, the
// start-up load), through the automation build and the end-to-end harness. At the start of a
// frame the box gets its next text and its input event, as a typed key gives them, and the time
// is taken once that frame has been drawn with the filtered list. The keys type "L1a" and take it
// back again, one key at a time, so the list goes from every field to a few and back. Baseline:
// a frame with nothing changed, taken after each keystroke in the same run; the target is one
// frame (16.7 ms) more than that.
import { join } from "node:path";

import { clickTab, waitFor } from "../lib/page.mjs";
import { median, ms, ratio } from "../lib/stats.mjs";

const ROUNDS = 31;
const FRAME_MS = 1000 / 60;

/** Times `rounds` keystrokes in the search box, each followed by a frame with no change; milliseconds. */
function typeInSearch(rounds) {
  const box = document.querySelector(".search-box input");
  const count = () => document.querySelector(".field-count")?.textContent ?? "";
  const frameAfter = (change) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        change();
        // Delivered once this frame's style, layout and paint are done.
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - t0);
        channel.port2.postMessage(0);
      }),
    );
  const texts = ["L", "L1", "L1a", "L1", "L", ""];
  return (async () => {
    const keys = [];
    const idle = [];
    const counts = new Set();
    for (let i = 0; i < rounds; i++) {
      const text = texts[i % texts.length];
      keys.push(
        await frameAfter(() => {
          box.value = text;
          box.dispatchEvent(new InputEvent("input", { bubbles: true, data: text.slice(-1) || null }));
        }),
      );
      counts.add(count());
      idle.push(await frameAfter(() => {}));
    }
    return { keys, idle, counts: [...counts], shown: box.value, last: texts[(rounds - 1) % texts.length] };
  })();
}

export async function searchRows({ projectRoot, env }) {
  const { startApp } = await import(join(projectRoot, "e2e/lib/app.mjs"));
  const app = await startApp({ env });
  try {
    await app.session.command("POST", "/timeouts", { script: 600000 });
    await waitFor(app, "the start-up load of the US 1040", () =>
      /Loaded US 1040 template\./.test(document.body.textContent) && !document.querySelector(".sidebar button").disabled, [], 60000);
    await clickTab(app, "Fields");
    const fields = await waitFor(app, "the fields view", () => {
      const shown = document.querySelector(".field-count")?.textContent ?? "";
      return /^\d+ fields$/.test(shown) && document.querySelector(".search-box input") ? shown : null;
    }, [], 60000);
    const result = await app.asyncScript(typeInSearch, ROUNDS);
    if (result.rejected) throw new Error(`typing in the search box failed: ${result.rejected}`);
    const { keys, idle, counts, shown, last } = result.value;
    // The list followed the keys: it showed every field and fewer, and the box holds the last text.
    if (!counts.includes(fields) || counts.length < 3) throw new Error(`the list did not follow the search: ${counts.join(", ")}`);
    if (shown !== last) throw new Error(`the search box shows ${JSON.stringify(shown)}, not ${JSON.stringify(last)}`);
    const v = median(keys);
    const b = median(idle);
    return {
      rows: [
        {
          id: "3c",
          figure: `keystroke in the search box to its frame, US 1040 (${fields})`,
          value: ms(v),
          baseline: `${ms(b)} (a frame with no change, same run)`,
          ratio: ratio(v, b),
          target: "≤ one frame (16.7 ms) over the idle frame",
          met: v <= b + FRAME_MS,
        },
      ],
      notes: [
        `Search keystrokes: median of ${ROUNDS}, typing "L1a" and taking it back, each followed by a frame with no change, under Xvfb through WebKitWebDriver; slowest keystroke ${ms(Math.max(...keys))}; the list showed ${counts.join(", ")}.`,
      ],
    };
  } finally {
    await app.stop();
  }
}
