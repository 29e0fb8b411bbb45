import { describe, expect, it } from "vitest";
import { parseViewMemory, rememberedTab, serializeViewMemory, withScroll } from "./viewMemory";

const TABS = ["wizard", "fields", "raw", "results"] as const;

describe("the remembered views", () => {
  it("read back what was written", () => {
    let memory = parseViewMemory(null);
    memory = withScroll(memory, "fields", "section-list", 1234.6);
    memory = withScroll({ ...memory, tab: "raw" }, "raw", "cm-scroller", 80);
    expect(parseViewMemory(serializeViewMemory(memory))).toEqual({
      tab: "raw",
      scroll: { fields: { area: "section-list", top: 1235 }, raw: { area: "cm-scroller", top: 80 } },
    });
  });

  it.each([
    ["nothing stored", null],
    ["not JSON", "{tab"],
    ["an array", "[]"],
    ["a tab that is no text", '{"tab":3,"scroll":{}}'],
    ["a scroll without its area", '{"tab":"raw","scroll":{"raw":{"top":5}}}'],
    ["an offset that is text", '{"tab":"raw","scroll":{"raw":{"area":"x","top":"5"}}}'],
  ])("read as the empty record from %s", (_name, stored) => {
    expect(parseViewMemory(stored)).toEqual({ tab: "", scroll: {} });
  });

  it("drop an offset that is no place, keeping the rest", () => {
    const stored = '{"tab":"fields","scroll":{"raw":{"area":"a","top":-4},"fields":{"area":"b","top":10}}}';
    expect(parseViewMemory(stored)).toEqual({ tab: "fields", scroll: { fields: { area: "b", top: 10 } } });
  });

  it.each([
    ["fields", "fields"],
    ["", "wizard"],
    ["a tab of a later version", "wizard"],
  ])("open the tab %j as %j", (tab, opened) => {
    expect(rememberedTab({ tab, scroll: {} }, TABS, "wizard")).toBe(opened);
  });

  it("keep the same record when nothing moved", () => {
    const memory = withScroll(parseViewMemory(null), "raw", "cm-scroller", 10);
    expect(withScroll(memory, "raw", "cm-scroller", 10)).toBe(memory);
  });
});
