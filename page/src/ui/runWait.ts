// A computation in the scratch folder waits while another Velltax window's run holds it; the host
// says so on request, and the page shows the wait (Stop, shown while a run goes on, ends it).

import type { CommandClient } from "../platform/commands";

export const WAITING_TEXT = "Waiting for another computation to finish\u2026";

/** How often the host is asked while a run goes on. */
export const WAIT_LOOK_MS = 500;

/** Asks the host every `everyMs` whether the run waits; `onWaiting` hears each answer. Gives back the stopping function. */
export function watchRunWait(
  client: Pick<CommandClient, "runStatus">,
  onWaiting: (waiting: boolean) => void,
  everyMs = WAIT_LOOK_MS,
): () => void {
  let stopped = false;
  const timer = setInterval(() => {
    client.runStatus().then(
      ({ waiting }) => {
        if (!stopped) onWaiting(waiting);
      },
      () => {},
    );
  }, everyMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
