// What the rows that drive the real program share: waiting for the page, loading a file as a
// user does, and the frame timers they put into the page.
import { delay } from "./processes.mjs";

/** Polls a page function (given `args`) until it returns something truthy, and returns that. */
export async function waitFor(app, what, fn, args, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await app.script(fn, ...args).catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await delay(200);
  }
}

/** Shows the view of the tab labelled `name`. */
export function clickTab(app, name) {
  return app.script((tab) => [...document.querySelectorAll(".tab-list button")].find((b) => b.textContent === tab).click(), name);
}

/** The program's own load of the form's template at its start, done before a row loads its own file. */
export function startUpLoad(app) {
  return waitFor(
    app,
    "the start-up load",
    () => /Loaded .+ template\./.test(document.body.textContent) && !document.querySelector(".sidebar button").disabled,
    [],
    60000,
  );
}

/** The edits of an earlier row are not kept: when loading asks about them, "Discard". */
async function discardIfAsked(app) {
  await delay(300);
  await app.script(() => {
    const dialog = document.querySelector("[role=alertdialog]");
    [...(dialog?.querySelectorAll("button") ?? [])].find((b) => b.textContent === "Discard")?.click();
  });
}

/** Loads the file through the sidebar's "Load path" and "Load file", as a user does. */
export async function loadFile(app, path) {
  await app.script((file) => {
    const captions = [...document.querySelectorAll(".sidebar > label")];
    const input = captions.find((l) => l.querySelector("span")?.textContent === "Load path").querySelector("input");
    input.value = file;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, path);
  await waitFor(app, "the Load file button", () => {
    const button = [...document.querySelectorAll(".sidebar button")].find((b) => b.textContent.includes("Load file"));
    if (!button || button.disabled) return false;
    button.click();
    return true;
  }, [], 10000);
  await discardIfAsked(app);
}

/** Gives the page the frame timers the rows use; sent into the page as its source. */
export function installFrameTimers() {
  // A change made while a frame's callbacks run (the page draws some answers as a frame starts) is
  // painted in that frame, not the next: every frame callback, the page's own too, notes the end
  // of the frame it runs in, which a message posted then marks (it arrives after paint).
  const frame = (window.velltaxBenchFrame ??= window.requestAnimationFrame.bind(window));
  let frameEnd = null;
  window.requestAnimationFrame = (callback) =>
    frame((time) => {
      frameEnd ??= new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          // A port left open with a listener is never let go: one a frame would add up.
          channel.port1.close();
          frameEnd = null;
          resolve(performance.now());
        };
        channel.port2.postMessage(0);
      });
      callback(time);
    });
  // The time at which what has changed so far has been drawn.
  window.velltaxBenchDrawn = () => frameEnd ?? new Promise((resolve) => window.requestAnimationFrame(() => frameEnd.then(resolve)));
  // A frame with nothing changed at all: what the web view's frame costs by itself.
  window.velltaxBenchIdleFrame = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          resolve(performance.now() - t0);
        };
        channel.port2.postMessage(0);
      }),
    );
}
