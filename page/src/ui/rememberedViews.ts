// The window's memory of its views: the last tab (written as it changes) and each view's
// scroll offset (written shortly after scrolling stops), set again when the view is shown,
// in this run or the next.

import type { RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import { emptyViewMemory, withScroll, type ViewMemory } from "../model/viewMemory";
import { readViewMemory, writeViewMemory } from "../platform/storage";

// The view's own area, for views that scroll as a whole rather than in a part of their own.
const PANEL_AREA = "workspace-view";
const WRITE_DELAY_MS = 250;
// A view drawn from a load still on its way (the raw editor, a long form) may take a while.
const RESTORE_FRAMES = 120;

/** Remembers the active tab and the scrolling in `panel`; gives the handler for the panel's scroll events (capture). */
export function useRememberedViews(activeTab: string, panel: RefObject<HTMLElement>): (event: Event) => void {
  const memory = useRef<ViewMemory | null>(null);
  memory.current ??= typeof window === "undefined" ? emptyViewMemory() : readViewMemory();
  const restoring = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const write = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    writeViewMemory(memory.current!);
  };

  useEffect(() => {
    memory.current = { ...memory.current!, tab: activeTab };
    write();
  }, [activeTab]);

  // The offset is written before the page goes, too.
  useEffect(() => () => (timer.current !== null ? write() : undefined), []);

  useLayoutEffect(() => {
    const saved = memory.current!.scroll[activeTab];
    const root = panel.current;
    if (!saved || !root || saved.top === 0) return;
    restoring.current = true;
    let frames = 0;
    let frame = 0;
    const attempt = () => {
      const area = saved.area === PANEL_AREA ? root : root.querySelector<HTMLElement>(`.${CSS.escape(saved.area)}`);
      frames++;
      // Set once the area has the room, or as far as it goes when it never gets it.
      if (area && (area.scrollHeight - area.clientHeight >= saved.top || frames >= RESTORE_FRAMES)) area.scrollTop = saved.top;
      else if (frames < RESTORE_FRAMES) {
        frame = requestAnimationFrame(attempt);
        return;
      }
      restoring.current = false;
    };
    attempt();
    return () => {
      cancelAnimationFrame(frame);
      restoring.current = false;
    };
  }, [activeTab]);

  return (event: Event) => {
    // While the view is being put back where it was, its own moves are not the user's.
    if (restoring.current) return;
    const target = event.target;
    if (!(target instanceof HTMLElement)) return;
    const area = target === panel.current ? PANEL_AREA : target.classList[0];
    if (!area) return;
    memory.current = withScroll(memory.current!, activeTab, area, target.scrollTop);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(write, WRITE_DELAY_MS);
  };
}
