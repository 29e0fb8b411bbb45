// What the window remembers of its views between runs: the last tab shown and how far
// each view was scrolled. Reading never fails: a record of another shape is the empty one.

import { number, object, record, string, is, type Infer } from "superstruct";

export const VIEW_MEMORY_KEY = "velltax.views.v1";

/** Where a view's scrolling area stood: the area's class (the view may hold several) and its offset. */
const ScrollShape = object({ area: string(), top: number() });
const ViewMemoryShape = object({ tab: string(), scroll: record(string(), ScrollShape) });

export type ViewScroll = Infer<typeof ScrollShape>;
export type ViewMemory = Infer<typeof ViewMemoryShape>;

export const emptyViewMemory = (): ViewMemory => ({ tab: "", scroll: {} });

export function parseViewMemory(stored: string | null): ViewMemory {
  if (stored === null || stored === "") return emptyViewMemory();
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return emptyViewMemory();
  }
  if (!is(value, ViewMemoryShape)) return emptyViewMemory();
  // An offset that is no place on a page (negative, not finite) is left out, not the whole record.
  const scroll = Object.fromEntries(Object.entries(value.scroll).filter(([, s]) => Number.isFinite(s.top) && s.top >= 0));
  return { tab: value.tab, scroll };
}

export function serializeViewMemory(memory: ViewMemory): string {
  return JSON.stringify({ tab: memory.tab, scroll: memory.scroll });
}

/** The tab to open: the remembered one when it is still a tab of the window, else `fallback`. */
export function rememberedTab<T extends string>(memory: ViewMemory, tabs: readonly T[], fallback: T): T {
  return (tabs as readonly string[]).includes(memory.tab) ? (memory.tab as T) : fallback;
}

/** The record with `view` scrolled to `top` in its area `area`. */
export function withScroll(memory: ViewMemory, view: string, area: string, top: number): ViewMemory {
  const now = memory.scroll[view];
  if (now && now.area === area && now.top === top) return memory;
  return { ...memory, scroll: { ...memory.scroll, [view]: { area, top: Math.max(0, Math.round(top)) } } };
}
