// A line that may change faster than it is worth drawing: each change costs the window a frame,
// and "Compute all" moves from form to form in milliseconds.

import { useLayoutEffect, useRef, useState } from "preact/hooks";

/**
 * `text` as it is to be shown: a change that comes within `gapMs` of the last one shown waits
 * until that much time has passed, and then the latest text is shown. The first change after a
 * quiet spell shows at once. A change of `since` counts as a change shown (the click that
 * started the work redraws the view already).
 */
export function useSteadyText(text: string, gapMs: number, since: unknown = null, now: () => number = Date.now): string {
  const [shown, setShown] = useState(text);
  const shownAt = useRef(Number.NEGATIVE_INFINITY);
  const sinceSeen = useRef(since);
  if (sinceSeen.current !== since) {
    sinceSeen.current = since;
    shownAt.current = now();
  }
  useLayoutEffect(() => {
    if (text === shown) return;
    const show = () => {
      shownAt.current = now();
      setShown(text);
    };
    const wait = shownAt.current + gapMs - now();
    if (wait <= 0) {
      show();
      return;
    }
    const timer = setTimeout(show, wait);
    return () => clearTimeout(timer);
  }, [text, shown, gapMs, now]);
  return shown;
}
