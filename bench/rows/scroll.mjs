// Scrolling the US 1040 fields view from top to bottom in the real web view, through the
// automation build and the end-to-end harness: one wheel step (120 px) at the start of a
// frame, and the time until that frame has been drawn (a message posted then is delivered only
// after the frame's style, layout and paint). Baseline: a frame in which nothing changed.
import { delay } from "../lib/processes.mjs";
import { median, ms, ratio } from "../lib/stats.mjs";

const WHEEL_STEP_PX = 120;
const FRAME_MS = 1000 / 60;

/** Steps the fields view's scrolling area from its top to its bottom; milliseconds per step. */
export function scrollInPage(step) {
  const list = document.querySelector(".section-list");
  let scroller = list;
  while (scroller && !(scroller.scrollHeight > scroller.clientHeight && /(auto|scroll)/.test(getComputedStyle(scroller).overflowY)))
    scroller = scroller.parentElement;
  scroller = scroller ?? document.scrollingElement;
  const frame = (change) =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        change();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - t0);
        channel.port2.postMessage(0);
      }),
    );
  return (async () => {
    scroller.scrollTop = 0;
    await frame(() => {});
    const steps = [];
    const idle = [];
    while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
      steps.push(await frame(() => (scroller.scrollTop += step)));
      idle.push(await frame(() => {}));
    }
    return { steps, idle, height: scroller.scrollHeight };
  })();
}

/** Waits for the page's notice that the start-up template loaded. */
export async function startupTemplateShown(app) {
  for (let waited = 0; !(await app.script(() => /Loaded .+ template\./.test(document.body.textContent))); waited += 200) {
    if (waited > 60000) throw new Error("the start-up template did not load");
    await delay(200);
  }
}

/** Shows the fields view and steps it from top to bottom: { steps, idle, height }. */
export async function scrollFields(app) {
  await app.script(() => [...document.querySelectorAll('[role="tab"], .tab-list button')].find((b) => b.textContent.trim() === "Fields").click());
  for (let waited = 0; !(await app.script(() => document.querySelectorAll(".tax-field").length > 0)); waited += 200) {
    if (waited > 20000) throw new Error("the fields view did not show");
    await delay(200);
  }
  const result = await app.asyncScript(scrollInPage, WHEEL_STEP_PX);
  if (result.rejected) throw new Error(`scrolling failed: ${result.rejected}`);
  return result.value;
}

export async function scrollRows({ projectRoot }) {
  const { startApp } = await import(`${projectRoot}/e2e/lib/app.mjs`);
  const app = await startApp();
  try {
    await startupTemplateShown(app);
    const { steps, idle, height } = await scrollFields(app);
    const value = median(steps);
    const baseline = median(idle);
    return {
      rows: [
        {
          id: "8",
          figure: `scrolling the US 1040 fields view, frame per ${WHEEL_STEP_PX} px wheel step`,
          value: ms(value),
          baseline: `${ms(baseline)} (a frame with no change)`,
          ratio: ratio(value, baseline),
          target: "≤ one frame (16.7 ms)",
          met: value <= FRAME_MS,
        },
      ],
      notes: [
        `Scrolling: ${steps.length} steps over ${height} px, median; slowest step ${ms(Math.max(...steps))}.`,
      ],
    };
  } finally {
    await app.stop();
  }
}
